#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace trivexa {

// Reads a text file as a stream of fields separated by any run of white space (blank, tab, line end,
// carriage return, vertical tab, form feed). Line ends carry no meaning. Reads in large chunks, so a
// .bim of millions of lines costs little. A text input that cannot be read to its end (a read error,
// which is not the end of the file) or that holds a NUL byte is no text the tool reads: the reader then
// fails (failed()) and hands out nothing more, so that its caller ends the run with its file's message.
class FieldReader {
public:
    explicit FieldReader(std::istream& in) : in_(in), buffer_(1 << 16) {}

    // The next field into `field`; false, with `field` unchanged, when the file holds no further field;
    // false too when the reader failed before the field was complete (`field` then means nothing).
    bool next(std::string& field);
    // The next records of `fieldsPerRecord` fields each, at most `maxRecords` of them, as views of the
    // reader's buffer appended to `fields` (which is cleared first); the views stay valid until the
    // next call. Returns the number of complete records: 0 only at the end of the file, whose
    // incomplete last record is dropped, or once the reader failed.
    std::size_t nextRecords(std::size_t fieldsPerRecord, std::size_t maxRecords, std::vector<std::string_view>& fields);
    // True once a read has met the end of the file: after a field that the file's end closed (no white
    // space after it) or after a read that found no field.
    bool reachedEnd() const { return reachedEnd_; }
    // True once a read failed or the bytes read held a NUL byte; the end is then reached too.
    bool failed() const { return failed_; }

private:
    bool fill();  // false when the file has no more bytes
    // Keeps the bytes from position_ on at the front of the buffer and reads more after them; marks
    // the end when the file has no more bytes.
    void refill();
    // Reads up to `size` bytes to `to`; the bytes got, 0 at the end of the file or when the reader
    // failed (the end is then marked).
    std::size_t readInto(char* to, std::size_t size);

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    bool reachedEnd_ = false;
    bool failed_ = false;
};

// Reads `in` from where it stands to its end and puts it back there: false when a read fails or the
// bytes hold a NUL byte, so that a text input is refused as a whole before any of its records is used.
// A stream that cannot be put back (a pipe) is not read and passes: its FieldReader finds the same
// faults as it goes.
bool isReadableText(std::istream& in);

constexpr bool isFieldSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace trivexa
