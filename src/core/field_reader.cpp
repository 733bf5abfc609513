#include "core/field_reader.h"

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
