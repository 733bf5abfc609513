#pragma once

#include <ostream>

#include "core/bed_format.h"

// The bit writer of the output .bed. `bedOutByte` fills from the top: each append shifts it right by
// two and puts the genotype's flags into bits 6 and 7, so after four appends the first genotype's
// `first` flag is in bit 0 and its `second` flag in bit 1. `bedOutBits` counts the filled bits.

inline void appendGenotype(Genotype genotype, int& bedOutByte, int& bedOutBits, std::ostream& out) {
    bedOutByte >>= 1;
    if (genotype.first) bedOutByte |= 0x80;
    bedOutByte >>= 1;
    if (genotype.second) bedOutByte |= 0x80;
    bedOutBits += 2;
    if (bedOutBits == 8) {
        out.put(char(bedOutByte & 0xFF));
        bedOutByte = 0;
        bedOutBits = 0;
    }
}

// Ends a SNP block: a partly filled byte is written with its codes in the low bits, the rest 0.
inline void endBlock(int& bedOutByte, int& bedOutBits, std::ostream& out) {
    if (bedOutBits == 0) return;
    bedOutByte >>= (8 - bedOutBits);
    out.put(char(bedOutByte & 0xFF));
    bedOutByte = 0;
    bedOutBits = 0;
}
