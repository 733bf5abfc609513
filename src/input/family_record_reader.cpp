#include "input/family_record_reader.h"

#include <system_error>

namespace trivexa {

FamilyRecordReader::FamilyRecordReader(std::istream& in, bool ahead)
    : reader_(in), ring_(ahead ? kRing : 1), ahead_(ahead) {
    if (!ahead_) return;
    // Without a thread to spare (a limit on the process), the caller reads the records itself.
    try {
        thread_ = std::thread([this] { readAhead(); });
    } catch (const std::system_error&) {
        ahead_ = false;
    }
}

FamilyRecordReader::~FamilyRecordReader() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool FamilyRecordReader::read(Batch& batch) {
    batch.records = 0;
    batch.bytes.clear();
    // The fields' places in `bytes` first: the views are made once the bytes have stopped moving. The
    // views of one call of the field reader stand in order in its buffer, so the text from the first to
    // the end of the last is copied at once.
    places_.clear();
    while (batch.records < kBatchRecords) {
        const std::size_t records = reader_.nextRecords(kFields, kBatchRecords - batch.records, pieces_);
        if (records == 0) break;
        const char* const from = pieces_.front().data();
        const std::size_t start = batch.bytes.size();
        batch.bytes.insert(batch.bytes.end(), from, pieces_.back().data() + pieces_.back().size());
        for (const std::string_view piece : pieces_)
            places_.push_back({start + std::size_t(piece.data() - from), piece.size()});
        batch.records += records;
    }
    std::vector<std::string_view>& fields = batch.fields;
    fields.resize(places_.size());
    for (std::size_t k = 0; k < fields.size(); ++k) fields[k] = {batch.bytes.data() + places_[k].first, places_[k].second};

    batch.ids.resize(batch.records * kIds);
    for (std::size_t r = 0; r < batch.records; ++r) {
        const std::string_view* record = fields.data() + r * kFields;
        Numbering::Id* ids = batch.ids.data() + r * kIds;
        // The records of a family usually follow each other: its ID is read once for them.
        ids[0] = r > 0 && record[0] == ids[-std::ptrdiff_t(kIds)].text ? ids[-std::ptrdiff_t(kIds)]
                                                                        : Numbering::idOf(record[0]);
        ids[0].text = record[0];
        for (std::size_t k = 1; k < kIds; ++k)
            ids[k] = k > 1 && record[k] == "0" ? Numbering::Id{record[k]} : Numbering::idOf(record[k]);
    }
    return batch.records > 0;
}

void FamilyRecordReader::readAhead() {
    try {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || readBatches_ - doneBatches_ < kRing; });
                if (stop_) return;
            }
            // The slot is this thread's until the batch is counted as read.
            const bool more = read(ring_[readBatches_ % kRing]);
            {
                const std::lock_guard lock(mutex_);
                if (more) ++readBatches_;
                else {
                    end_ = true;
                    readFailed_ = reader_.failed();
                }
            }
            changed_.notify_all();
            if (!more) return;
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            end_ = true;
        }
        changed_.notify_all();
    }
}

const FamilyRecordReader::Batch* FamilyRecordReader::next() {
    if (!ahead_) {
        if (read(ring_[0])) return &ring_[0];
        failed_ = reader_.failed();
        return nullptr;
    }
    std::unique_lock lock(mutex_);
    // The batch handed out last is done with: its slot can be read into again.
    if (taken_ > doneBatches_) {
        doneBatches_ = taken_;
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return readBatches_ > taken_ || end_; });
    if (readBatches_ > taken_) return &ring_[taken_++ % kRing];
    if (error_) std::rethrow_exception(error_);
    failed_ = readFailed_;
    return nullptr;
}

}  // namespace trivexa
