#pragma once

#include <istream>
#include <string>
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
    // True once a read has met the end of the file: after a field that the file's end closed (no white
    // space after it) or after a read that found no field.
    bool reachedEnd() const { return reachedEnd_; }

private:
    bool fill();  // false when the file has no more bytes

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
