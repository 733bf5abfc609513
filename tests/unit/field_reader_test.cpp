/*
 * Runs FieldReader over in-memory streams and compares the fields it hands out with literal lists.
 * One helper drains a reader into a vector and can report what the reader said about the end of
 * input.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "core/field_reader.h"

using namespace trivexa;

namespace {
std::vector<std::string> fieldsOf(const std::string& text, bool* endAfterLast = nullptr) {
    std::istringstream in(text);
    FieldReader reader(in);
    std::vector<std::string> fields;
    std::string field;
    while (reader.next(field)) {
        fields.push_back(field);
        // Overwritten at each field, so the last field's answer remains; input without fields
        // leaves the caller's value as it was.
        if (endAfterLast) *endAfterLast = reader.reachedEnd();
    }
    return fields;
}
}  // namespace

TEST(FieldReader, SplitsOnAnyWhiteSpaceIncludingCarriageReturns) {
    using V = std::vector<std::string>;
    EXPECT_EQ(fieldsOf("a b\tc\r\nd\n\n  e\v\ff"), (V{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(fieldsOf(""), V{});
    EXPECT_EQ(fieldsOf(" \n\t "), V{});
    // A NUL byte is no text: the reader hands out nothing from the chunk that holds it.
    EXPECT_EQ(fieldsOf(std::string("x\0y z", 5)), V{});
}

TEST(FieldReader, ReachesTheEndOnlyWhenTheLastFieldMeetsIt) {
    bool end = false;
    fieldsOf("a b", &end);
    EXPECT_TRUE(end);
    // The newline closes "b" before the end of input is met.
    fieldsOf("a b\n", &end);
    EXPECT_FALSE(end);
}

TEST(FieldReader, FieldLongerThanTheReadChunk) {
    const std::string longField(200000, 'x');
    auto fields = fieldsOf("a " + longField + " b");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1], longField);
}
