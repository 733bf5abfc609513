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

// Index of a trio's codes in a table: the field of its father's, mother's and case's codes.
inline constexpr unsigned tripleIndex(unsigned fatherCode, unsigned motherCode, unsigned childCode) {
    return unsigned(fatherCode | placeCodes(motherCode, 1) | placeCodes(childCode, 2));
}

struct OneSnpTable {
    // A field of the trio's output codes (core/bed_format.h): the case's code first, then the k-th
    // pseudocontrol's (k from 1) as code k, as the output .bed stores consecutive individuals.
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

// The kernel of a single-SNP run: the output block of one SNP from its input block, for a fixed list of
// trios. The trios are taken in pairs, since the codes of two trios always fill whole output bytes (1, 2
// or 4 of them): the six input codes of a pair index a table of 4096 pair words. A pair of trios whose
// records follow each other in the order father, mother, case, father, mother, case (the usual layout
// of a family file) holds its six codes as one unbroken 12-bit field of the block, so a run of such
// pairs is read four pairs per 8-byte load. The other pairs gather their six codes one by one, from the
// block spread to one byte per code when there are many of them.
class OneSnpKernel {
public:
    OneSnpKernel(const OneSnpTable& table, const std::vector<TrioRecords>& trios, std::size_t inputBlockSize);

    // Bytes the kernel may read past the end of an input block; a buffer of blocks needs this many more
    // after its last block (their contents do not matter).
    static constexpr std::size_t kInputSlack = 8;

    std::size_t outputBlockSize() const { return outputBlockSize_; }
    // Bytes of scratch memory that run() needs; each thread brings its own.
    std::size_t scratchSize() const { return spread_ ? 4 * inputBlockSize_ : 0; }
    // Writes the output block of one SNP (outputBlockSize() bytes into `out`): for each trio in order
    // its table word, the codes packed without gaps and the last byte padded with 0 bits.
    void run(const unsigned char* block, unsigned char* out, unsigned char* scratch) const;

private:
    // Pairs [firstPair, firstPair + pairs) whose codes follow each other from input position `position`.
    struct Run {
        std::uint32_t firstPair;
        std::uint32_t pairs;
        std::uint32_t position;
    };
    // A pair whose six codes lie anywhere: father, mother, case of each trio.
    struct Scattered {
        std::uint32_t pair;
        std::uint32_t positions[6];
    };

    template <class Word>
    void runWords(const unsigned char* block, unsigned char* out, unsigned char* scratch) const;

    OneSnpTable table_;
    std::size_t trios_;
    std::size_t inputBlockSize_;
    std::size_t outputBlockSize_;
    std::vector<std::uint32_t> pairWords_;  // the words of two trios, the first in the low bits
    std::vector<Run> runs_;
    std::vector<Scattered> scattered_;
    bool spread_ = false;
    TrioRecords last_{};  // the odd last trio, when there is one
};

}  // namespace trivexa
