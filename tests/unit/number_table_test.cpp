#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/number_table.h"

using namespace trivexa;

// The numbering table of subject and family keys.

TEST(NumberTable, NumbersFollowFirstMentionThroughEveryGrowth) {
    // 200,000 keys pass many doublings of the slots; every key is asked for again right after it is
    // new and once more after all the others, and must keep its number. Keys differ only in their last
    // digits, as family-file keys do.
    NumberTable table;
    const auto keyOf = [](std::uint32_t k) { return "FAM" + std::to_string(k / 3) + "-" + std::to_string(k); };
    constexpr std::uint32_t kKeys = 200000;
    for (std::uint32_t k = 0; k < kKeys; ++k) {
        ASSERT_EQ(table.numberFor(keyOf(k)), k + 1) << keyOf(k);
        if (k % 7 == 0) {
            ASSERT_EQ(table.numberFor(keyOf(k / 2)), k / 2 + 1) << keyOf(k / 2);
        }
        ASSERT_EQ(table.size(), k + 1);
    }
    for (std::uint32_t k = 0; k < kKeys; ++k) {
        ASSERT_EQ(table.find(keyOf(k)), k + 1) << keyOf(k);
        ASSERT_EQ(table.keyOf(k + 1), keyOf(k)) << k + 1;
    }
    EXPECT_EQ(table.size(), kKeys);
    EXPECT_EQ(table.find("FAM0-200000"), std::nullopt);
    EXPECT_EQ(table.keyOf(0), std::nullopt);
    EXPECT_EQ(table.keyOf(kKeys + 1), std::nullopt);
}

TEST(NumberTable, KeysAreExactBytes) {
    // Prefixes, letter case, the empty key and a NUL byte inside a key are all keys of their own.
    const std::vector<std::string> keys = {"a", "a-", "a-b", "A-b", "", std::string("a\0b", 3), std::string("a\0", 2)};
    NumberTable table;
    for (std::uint32_t k = 0; k < keys.size(); ++k) EXPECT_EQ(table.numberFor(keys[k]), k + 1) << k;
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(table.find(keys[k]), k + 1) << k;
        EXPECT_EQ(table.keyOf(k + 1), keys[k]) << k;
    }
    EXPECT_EQ(table.find("b"), std::nullopt);
    NumberTable empty;
    EXPECT_EQ(empty.find(""), std::nullopt);
    EXPECT_EQ(empty.keyOf(1), std::nullopt);
}

TEST(NumberTable, GivenNumbersAndEquality) {
    // A table written out by hand may give its keys any numbers; a repeated key keeps its first.
    const NumberTable given{{"x", 3}, {"y", 1}, {"z", 2}, {"x", 9}};
    EXPECT_EQ(given.size(), 3u);
    EXPECT_EQ(given.find("x"), 3u);
    EXPECT_EQ(given.keyOf(1), "y");
    EXPECT_EQ(given.keyOf(3), "x");
    EXPECT_EQ(given.keyOf(9), std::nullopt);

    // Equal means the same keys under the same numbers, whatever the order they were recorded in.
    NumberTable counted;
    for (const char* key : {"y", "z", "x"}) counted.numberFor(key);
    EXPECT_EQ(counted, given);
    EXPECT_FALSE(counted == (NumberTable{{"x", 3}, {"y", 1}, {"z", 4}}));
    EXPECT_FALSE(counted == (NumberTable{{"x", 3}, {"y", 1}}));
    EXPECT_FALSE(counted == (NumberTable{{"x", 3}, {"y", 1}, {"w", 2}}));
}
