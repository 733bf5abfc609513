#pragma once

#include <cstdint>

#include "core/genotype.h"

namespace trivexa {

// The PLINK .bed genotype file, read and written.
//
//   offset 0: 0x6C, offset 1: 0x1B (magic); offset 2: 0x01 SNP-major (0x00 individual-major, rejected)
//   then one block per SNP in .bim order, ceil(N / 4) bytes for N individuals in .fam order; every
//   block starts on a fresh byte. Individual k of a block sits in bits 2(k mod 4) (low) and
//   2(k mod 4) + 1 (high); padding bits of a last byte are written as 0 and ignored on reading.
//
//   code (high, low)  value  meaning                          Genotype (first, second)
//   0 0               0      homozygous allele 1 (.bim col 5)  (false, false)
//   0 1               1      missing                           (true,  false)
//   1 0               2      heterozygous                      (false, true)
//   1 1               3      homozygous allele 2 (.bim col 6)  (true,  true)
//
// `first` is the low bit and `second` the high bit. The reader (codeAt, genotypeFromCode) and the
// writer (codeOf, BedWriter in generate/bed_writer.h) are the only places where codes are taken apart
// or put together.

inline constexpr unsigned char kBedMagic0 = 0x6C;
inline constexpr unsigned char kBedMagic1 = 0x1B;
inline constexpr unsigned char kBedSnpMajor = 0x01;

// The 2-bit code of individual `position` of a block.
inline constexpr unsigned codeAt(const unsigned char* block, std::uint32_t position) {
    return (block[position >> 2] >> ((position & 3u) << 1)) & 3u;
}

inline constexpr Genotype genotypeFromCode(unsigned code) { return Genotype{(code & 1u) != 0, (code & 2u) != 0}; }
inline constexpr unsigned codeOf(Genotype genotype) {
    return unsigned(genotype.first) | unsigned(genotype.second) << 1;
}

static_assert(codeOf(Genotype{false, false}) == 0 && codeOf(Genotype{true, false}) == 1 &&
              codeOf(Genotype{false, true}) == 2 && codeOf(Genotype{true, true}) == 3);
static_assert(genotypeFromCode(1) == kMissingGenotype && genotypeFromCode(0).alleleSum() == 0 &&
              genotypeFromCode(2).alleleSum() == 1 && genotypeFromCode(3).alleleSum() == 2);
static_assert(codeOf(genotypeFromCode(0)) == 0 && codeOf(genotypeFromCode(1)) == 1 &&
              codeOf(genotypeFromCode(2)) == 2 && codeOf(genotypeFromCode(3)) == 3);

// A byte of four missing codes.
inline constexpr unsigned char kMissingCodes = 0x55;
static_assert(codeAt(&kMissingCodes, 0) == 1 && codeAt(&kMissingCodes, 3) == 1);

// Bytes of one SNP block for `individuals` individuals.
inline constexpr std::uint64_t bedBlockSize(std::uint64_t individuals) { return (individuals + 3) / 4; }

}  // namespace trivexa
