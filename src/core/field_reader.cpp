#include "core/field_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace trivexa {
namespace {
// isFieldSeparator as a table, for the scanning loops: one load a byte instead of six comparisons.
constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> table{};
    for (unsigned c = 0; c < 256; ++c) table[c] = isFieldSeparator(char(c));
    return table;
}();
inline bool separates(char c) { return kSeparators[static_cast<unsigned char>(c)]; }
}  // namespace

std::size_t FieldReader::readInto(char* to, std::size_t size) {
    in_.read(to, std::streamsize(size));
    const std::size_t got = std::size_t(in_.gcount());
    // A failed read leaves the stream bad (the end of the file only sets eof and fail); the bytes it
    // got before the failure are not the file's whole rest.
    if (in_.bad() || std::memchr(to, '\0', got)) failed_ = true;
    if (failed_ || got == 0) {
        reachedEnd_ = true;
        return 0;
    }
    return got;
}

bool FieldReader::fill() {
    if (reachedEnd_) return false;
    size_ = readInto(buffer_.data(), buffer_.size());
    position_ = 0;
    return size_ > 0;
}

void FieldReader::refill() {
    const std::size_t kept = size_ - position_;
    if (position_ > 0) std::copy(buffer_.data() + position_, buffer_.data() + size_, buffer_.data());
    // A record longer than the buffer makes it grow.
    if (kept == buffer_.size()) buffer_.resize(2 * buffer_.size());
    position_ = 0;
    size_ = kept + readInto(buffer_.data() + kept, buffer_.size() - kept);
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
            while (at < size_ && separates(data[at])) ++at;
            if (at == size_) break;
            const std::size_t start = at;
            while (at < size_ && !separates(data[at])) ++at;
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
        if (failed_) break;
    }
    return records;
}

bool FieldReader::next(std::string& field) {
    // Skip white space.
    for (;;) {
        if (position_ == size_ && !fill()) return false;
        while (position_ < size_ && separates(buffer_[position_])) ++position_;
        if (position_ < size_) break;
    }
    field.clear();
    for (;;) {
        std::size_t start = position_;
        while (position_ < size_ && !separates(buffer_[position_])) ++position_;
        field.append(buffer_.data() + start, position_ - start);
        if (position_ < size_) return true;
        if (!fill()) return !failed_;
    }
}

bool isReadableText(std::istream& in) {
    const std::istream::pos_type start = in.tellg();
    if (start == std::istream::pos_type(-1)) return true;
    std::vector<char> buffer(std::size_t(1) << 20);
    bool readable = true;
    for (;;) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const std::size_t got = std::size_t(in.gcount());
        if (in.bad() || std::memchr(buffer.data(), '\0', got)) {
            readable = false;
            break;
        }
        if (got < buffer.size()) break;
    }
    in.clear();
    in.seekg(start);
    return readable && !in.fail();
}

}  // namespace trivexa
