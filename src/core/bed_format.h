#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
// `first` is the low bit and `second` the high bit. Codes are taken apart and put together only by the
// operations below and by BedWriter (generate/bed_writer.h): the byte and place of a code's position
// (byteOfPosition, placeInByte), one code of a block (codeAt, addCodeAt), a code as a Genotype and back
// (genotypeFromCode, codeOf), and fields of codes. A row of the info file's codes (output/info_text.h)
// is laid out as a block, one code per SNP, and uses the same operations. A field holds consecutive codes
// in the order of a block, code k (from 0) in bits 2k and 2k + 1, which is what the bytes of a block
// are when read as one little-endian number; the per-SNP tables and the kernel work on such fields
// (codesIn, placeCodes, codeFieldAt, storeCodeField).

inline constexpr unsigned char kBedMagic0 = 0x6C;
inline constexpr unsigned char kBedMagic1 = 0x1B;
inline constexpr unsigned char kBedSnpMajor = 0x01;

// `count` codes of a field from its code `first` on, as a field.
inline constexpr std::uint64_t codesIn(std::uint64_t field, unsigned first, unsigned count) {
    return (field >> (2 * first)) & ((std::uint64_t(1) << (2 * count)) - 1);
}
// A code, or a field of codes, placed from code `at` of a field on.
inline constexpr std::uint64_t placeCodes(std::uint64_t codes, unsigned at) { return codes << (2 * at); }

// The byte of a block that holds the code at `position` (from 0), and the code's place in that byte.
inline constexpr std::uint64_t byteOfPosition(std::uint64_t position) { return position >> 2; }
inline constexpr unsigned placeInByte(std::uint64_t position) { return unsigned(position & 3u); }

// The 2-bit code of individual `position` of a block.
inline constexpr unsigned codeAt(const unsigned char* block, std::uint32_t position) {
    return unsigned(codesIn(block[byteOfPosition(position)], placeInByte(position), 1));
}
// Puts `code` at `position` of a block whose bits there are still 0.
inline void addCodeAt(unsigned char* block, std::uint64_t position, unsigned code) {
    block[byteOfPosition(position)] |= static_cast<unsigned char>(placeCodes(code, placeInByte(position)));
}

static_assert(std::endian::native == std::endian::little, "code fields are the bytes of a block read little-endian");

// The codes of a block from individual `position` on, at least 29 of them, as a field. Reads 8 bytes from
// the byte of `position`, so a block needs 7 readable bytes after its end.
inline std::uint64_t codeFieldAt(const unsigned char* block, std::uint64_t position) {
    std::uint64_t bytes;
    std::memcpy(&bytes, block + byteOfPosition(position), sizeof bytes);
    return bytes >> (2 * placeInByte(position));
}

// Stores the first `bytes` bytes of a field of codes that starts on a fresh byte of a block.
template <class Field>
inline void storeCodeField(unsigned char* out, Field field, std::size_t bytes = sizeof(Field)) {
    std::memcpy(out, &field, bytes);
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
