#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <istream>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/field_reader.h"
#include "core/numbering.h"

namespace trivexa {

// Reads the records of a family file (six fields each; an incomplete last record is dropped) in
// batches, each with its own copy of its fields' bytes and the four IDs of each record read for the
// numbering (Numbering::idOf: family, individual, father, mother). With `ahead`, a thread of its own
// reads the next batches while the caller numbers one: splitting the text and reading the IDs of
// millions of records then takes none of the caller's time. The batches come in file order either way.
class FamilyRecordReader {
public:
    static constexpr std::size_t kFields = 6;
    static constexpr std::size_t kIds = 4;

    struct Batch {
        std::size_t records = 0;
        std::vector<std::string_view> fields;  // kFields per record
        std::vector<Numbering::Id> ids;        // kIds per record; a parent "0" is not read (its text only)
        std::vector<char> bytes;               // what the fields view
    };

    FamilyRecordReader(std::istream& in, bool ahead);
    // Stops the thread reading ahead, waiting for a read it is in.
    ~FamilyRecordReader();
    FamilyRecordReader(const FamilyRecordReader&) = delete;
    FamilyRecordReader& operator=(const FamilyRecordReader&) = delete;

    // The next batch, valid until the next call, or nullptr once the file has no further record or
    // its reading failed. An exception of the thread reading ahead is rethrown here.
    const Batch* next();
    // True once the file could not be read to its end (a read error or a NUL byte: FieldReader).
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t kBatchRecords = 4096;
    static constexpr std::size_t kRing = 4;  // batches read and not yet done with, at most

    // Reads the next batch into `batch`; false at the end of the records.
    bool read(Batch& batch);
    void readAhead();

    FieldReader reader_;
    std::vector<std::string_view> pieces_;  // the views of one call of the field reader
    // Where a batch's fields start in its bytes, and their lengths.
    std::vector<std::pair<std::size_t, std::size_t>> places_;
    std::vector<Batch> ring_;
    bool ahead_;
    bool failed_ = false;

    // Shared with the thread reading ahead.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t readBatches_ = 0;  // complete batches in the ring, counted from the first
    std::size_t doneBatches_ = 0;  // batches the caller is done with
    bool end_ = false;             // no batch will follow those read
    bool stop_ = false;
    bool readFailed_ = false;
    std::exception_ptr error_;
    std::size_t taken_ = 0;  // batches handed to the caller (the caller's own)
    std::thread thread_;
};

}  // namespace trivexa
