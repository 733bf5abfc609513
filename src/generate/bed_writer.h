#pragma once

#include <ostream>

#include "core/bed_format.h"

namespace trivexa {

// The bit writer of the output .bed: codes are appended in individual order from the low bits of
// each byte, and a block ends on a fresh byte with its padding bits 0.
class BedWriter {
public:
    explicit BedWriter(std::ostream& out) : out_(out) {}

    void append(Genotype genotype) { appendCode(codeOf(genotype)); }
    void appendCode(unsigned code) {
        byte_ |= code << bits_;
        bits_ += 2;
        if (bits_ == 8) putByte();
    }
    // Ends a SNP block: a partly filled byte is written with the rest of its bits 0.
    void endBlock() {
        if (bits_ != 0) putByte();
    }

private:
    void putByte() {
        out_.put(char(byte_));
        byte_ = 0;
        bits_ = 0;
    }

    std::ostream& out_;
    unsigned byte_ = 0;
    unsigned bits_ = 0;
};

}  // namespace trivexa
