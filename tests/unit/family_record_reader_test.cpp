#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/family_record_reader.h"

using namespace trivexa;

// The family file's records as the family-file reader hands them out, read ahead or not.

TEST(FamilyRecordReader, BatchesHoldEveryRecordInOrderReadAheadOrNot) {
    // Records of varied lengths and separators, several batches and more than one read of the field
    // reader's buffer, an incomplete last record: both ways give the same records, with their IDs
    // read, and drop the incomplete one.
    std::string text;
    constexpr std::size_t kRecords = 10000;
    for (std::size_t k = 0; k < kRecords; ++k) {
        text.append("FAM").append(std::to_string(k / 3)).append(k % 2 ? "\t" : " ");
        text.append("ID").append(std::to_string(k)).append(" ");
        if (k % 3 == 2) text.append("ID").append(std::to_string(k - 2)).append(" ID").append(std::to_string(k - 1));
        else text.append("0 0");
        text.append(" 1 ").append(k % 7, ' ').append("2\n");
    }
    text += "FAMX IDX 0 0 1";
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read by the caller");
        std::istringstream in(text);
        FamilyRecordReader reader(in, ahead);
        std::size_t record = 0;
        while (const FamilyRecordReader::Batch* batch = reader.next()) {
            ASSERT_EQ(batch->fields.size(), batch->records * FamilyRecordReader::kFields);
            ASSERT_EQ(batch->ids.size(), batch->records * FamilyRecordReader::kIds);
            for (std::size_t r = 0; r < batch->records; ++r, ++record) {
                const std::string_view* fields = batch->fields.data() + r * FamilyRecordReader::kFields;
                const Numbering::Id* ids = batch->ids.data() + r * FamilyRecordReader::kIds;
                ASSERT_EQ(fields[0], "FAM" + std::to_string(record / 3)) << record;
                ASSERT_EQ(fields[1], "ID" + std::to_string(record)) << record;
                ASSERT_EQ(fields[5], "2") << record;
                ASSERT_EQ(ids[0].hash, Numbering::idOf(fields[0]).hash) << record;
                ASSERT_EQ(ids[1].hash, Numbering::idOf(fields[1]).hash) << record;
                ASSERT_EQ(ids[2].text, fields[2]) << record;
                if (fields[2] != "0") {
                    ASSERT_EQ(ids[2].hash, Numbering::idOf(fields[2]).hash) << record;
                }
            }
        }
        EXPECT_EQ(record, kRecords);
        EXPECT_FALSE(reader.failed());
    }
}

TEST(FamilyRecordReader, AReaderLeftEarlyStopsItsThread) {
    // The caller may stop after any batch (an error of its own): the reader then ends at once.
    std::string text;
    for (std::size_t k = 0; k < 100000; ++k) text.append("F").append(std::to_string(k)).append(" I 0 0 1 1\n");
    std::istringstream in(text);
    FamilyRecordReader reader(in, true);
    ASSERT_NE(reader.next(), nullptr);
}
