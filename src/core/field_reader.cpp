#include "core/field_reader.h"

#include <algorithm>

namespace trivexa {

bool FieldReader::fill() {
    if (reachedEnd_) return false;
    in_.read(buffer_.data(), std::streamsize(buffer_.size()));
    size_ = std::size_t(in_.gcount());
    position_ = 0;
    if (size_ == 0) {
        reachedEnd_ = true;
        return false;
    }
    return true;
}

void FieldReader::refill() {
    const std::size_t kept = size_ - position_;
    if (position_ > 0) std::copy(buffer_.data() + position_, buffer_.data() + size_, buffer_.data());
    // A record longer than the buffer makes it grow.
    if (kept == buffer_.size()) buffer_.resize(2 * buffer_.size());
    position_ = 0;
    size_ = kept;
    in_.read(buffer_.data() + kept, std::streamsize(buffer_.size() - kept));
    const std::size_t got = std::size_t(in_.gcount());
    size_ += got;
    if (got == 0) reachedEnd_ = true;
}

std::size_t FieldReader::nextRecords(std::size_t fieldsPerRecord, std::size_t maxRecords,
                                     std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t records = 0;
    while (records < maxRecords) {
        // One record from position_: complete only when its last field ends before the buffer's end or
        // at the file's end.
        const char* data = buffer_.data();
        std::size_t at = position_;
        std::size_t got = 0;
        while (got < fieldsPerRecord) {
            while (at < size_ && isFieldSeparator(data[at])) ++at;
            if (at == size_) break;
            const std::size_t start = at;
            while (at < size_ && !isFieldSeparator(data[at])) ++at;
            if (at == size_ && !reachedEnd_) break;
            fields.emplace_back(data + start, at - start);
            ++got;
        }
        if (got == fieldsPerRecord) {
            position_ = at;
            ++records;
            continue;
        }
        fields.resize(fields.size() - got);
        // The views handed out so far must stay valid: more bytes are read at the next call.
        if (records > 0) break;
        if (reachedEnd_) {
            position_ = size_;
            break;
        }
        // More bytes, or the end of the file, which completes a last field that the buffer's end cut.
        refill();
    }
    return records;
}

bool FieldReader::next(std::string& field) {
    // Skip white space.
    for (;;) {
        if (position_ == size_ && !fill()) return false;
        while (position_ < size_ && isFieldSeparator(buffer_[position_])) ++position_;
        if (position_ < size_) break;
    }
    field.clear();
    for (;;) {
        std::size_t start = position_;
        while (position_ < size_ && !isFieldSeparator(buffer_[position_])) ++position_;
        field.append(buffer_.data() + start, position_ - start);
        if (position_ < size_) return true;
        if (!fill()) return true;
    }
}

}  // namespace trivexa
