#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace trivexa {

// Reads a text file as a stream of fields separated by any run of white space (blank, tab, line end,
// carriage return, vertical tab, form feed). Line ends carry no meaning. Reads in large chunks, so a
// .bim of millions of lines costs little.
class FieldReader {
public:
    explicit FieldReader(std::istream& in) : in_(in), buffer_(1 << 16) {}

    // The next field into `field`; false, with `field` unchanged, when the file holds no further field.
    bool next(std::string& field);
    // The next records of `fieldsPerRecord` fields each, at most `maxRecords` of them, as views of the
    // reader's buffer appended to `fields` (which is cleared first); the views stay valid until the
    // next call. Returns the number of complete records: 0 only at the end of the file, whose
    // incomplete last record is dropped.
    std::size_t nextRecords(std::size_t fieldsPerRecord, std::size_t maxRecords, std::vector<std::string_view>& fields);
    // True once a read has met the end of the file: after a field that the file's end closed (no white
    // space after it) or after a read that found no field.
    bool reachedEnd() const { return reachedEnd_; }

private:
    bool fill();  // false when the file has no more bytes
    // Keeps the bytes from position_ on at the front of the buffer and reads more after them; marks
    // the end when the file has no more bytes.
    void refill();

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    bool reachedEnd_ = false;
};

inline bool isFieldSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace trivexa
