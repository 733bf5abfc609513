#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bed_format.h"

namespace trivexa {

// The per-SNP work of a single-SNP run done by table look-up. There are only 4 x 4 x 4 code triples of
// father, mother and case, so the output codes of one trio (the case's code, then its pseudocontrols'
// codes) are worked out once per triple at start-up from the genotype rules of generate/one_snp_rules.h
// and packed into one word in output bit order. The tables thus cannot disagree with the rules.

// Index of a trio's codes in a table: father code, mother code and case code, two bits each.
inline constexpr unsigned tripleIndex(unsigned fatherCode, unsigned motherCode, unsigned childCode) {
    return fatherCode | motherCode << 2 | childCode << 4;
}

struct OneSnpTable {
    // The case's code in bits 0 and 1, the k-th pseudocontrol's code (k from 1) in bits 2k and 2k + 1,
    // each code with its low bit first, as the output .bed stores consecutive individuals.
    std::array<std::uint16_t, 64> words{};
    // Codes of one trio: the case and its pseudocontrols (2, 4 or 8).
    unsigned codesPerTrio = 0;
};

// The table for a run's pseudocontrol count (1 or 3) and CEPG choice.
OneSnpTable makeOneSnpTable(std::uint32_t pseudocontrolsPerTrio, bool cepg);

// Positions of a trio's father, mother and case in the input blocks.
struct TrioRecords {
    std::uint32_t father;
    std::uint32_t mother;
    std::uint32_t child;
};

// Bytes of the output block of `trios` trios.
inline std::size_t outputBlockSize(const OneSnpTable& table, std::size_t trios) {
    return (trios * table.codesPerTrio + 3) / 4;
}

// Spreads the codes of an input block of `blockSize` bytes over one byte per individual: `codes` gets
// 4 * blockSize bytes, the padding codes of the last byte included.
void spreadCodes(const unsigned char* block, std::size_t blockSize, unsigned char* codes);

// Writes the output block of one SNP into `out` (outputBlockSize bytes) from the spread codes of its
// input block: for each trio in order its table word, the codes packed without gaps and the last byte
// padded with 0 bits. The table has 2, 4 or 8 codes per trio.
void packOneSnpBlock(const OneSnpTable& table, const unsigned char* codes, const std::vector<TrioRecords>& trios,
                     unsigned char* out);

// The kernel of a single-SNP run: the output block of one SNP (outputBlockSize bytes into `out`) from
// its input block of `blockSize` bytes, the trios' record positions and the table. `codes` is scratch
// space of 4 * blockSize bytes.
inline void oneSnpOutputBlock(const OneSnpTable& table, const unsigned char* block, std::size_t blockSize,
                              const std::vector<TrioRecords>& trios, unsigned char* codes, unsigned char* out) {
    spreadCodes(block, blockSize, codes);
    packOneSnpBlock(table, codes, trios, out);
}

}  // namespace trivexa
