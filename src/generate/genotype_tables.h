#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bed_format.h"
#include "generate/one_snp_rules.h"

namespace trivexa {

// The per-SNP work of a single-SNP run done by table look-up. There are only 4 x 4 x 4 code triples of
// father, mother and case, so the output codes of one trio (the case's code, then its pseudocontrols'
// codes) are worked out once per triple at start-up from the genotype rules of generate/one_snp_rules.h
// and packed into one word in output bit order. The tables thus cannot disagree with the rules. A run
// has one table per rule a trio can have at a SNP: the autosomal one and, for chromosome X, the son's,
// the daughter's and that of a case of unknown sex; each SNP chooses the autosomal table or, trio by
// trio, its X table.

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

// The output codes of one trio in a single-SNP run: its case's, then its pseudocontrols'.
constexpr unsigned codesPerTrio(PseudocontrolsPerTrio perTrio, bool cepg) {
    return 1 + unsigned(pseudocontrolCount(perTrio, cepg));
}

// The table of one rule for a single-SNP run's pseudocontrol count (1 or 3) and CEPG choice.
OneSnpTable makeOneSnpTable(PseudocontrolsPerTrio perTrio, bool cepg, Inheritance rule = Inheritance::Autosomal);

// The tables of a single-SNP run, one per rule.
struct RuleTables {
    RuleTables(PseudocontrolsPerTrio perTrio, bool cepg);
    const OneSnpTable& operator[](Inheritance rule) const { return tables[std::size_t(rule)]; }
    unsigned codesPerTrio() const { return tables[0].codesPerTrio; }

    std::array<OneSnpTable, 4> tables;  // in the order of Inheritance
    // The run's count and CEPG choice, which choose the kernel's word.
    PseudocontrolsPerTrio perTrio;
    bool cepg;
};

// A trio as the kernel sees it: the positions of its father, mother and case in the input blocks, and
// its rule at a chromosome X SNP (from its case's sex).
struct TrioRecords {
    std::uint32_t father;
    std::uint32_t mother;
    std::uint32_t child;
    Inheritance xRule = Inheritance::XUnknownSex;
};

// Bytes of the output block of `trios` trios.
inline std::size_t outputBlockSize(const OneSnpTable& table, std::size_t trios) {
    return bedBlockSize(trios * table.codesPerTrio);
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
// block spread to one byte per code when there are many of them. At a chromosome X SNP each pair looks
// its word up in the pair table of its two trios' X rules (nine tables of 4096 words side by side),
// through the table's address kept with the pair, so X SNPs take the same path at nearly the same cost.
class OneSnpKernel {
public:
    // `chromosomeX`: the run has X SNPs, so the X pair tables are built.
    OneSnpKernel(const RuleTables& tables, const std::vector<TrioRecords>& trios, std::size_t inputBlockSize,
                 bool chromosomeX = false);

    // Bytes the kernel may read past the end of an input block; a buffer of blocks needs this many more
    // after its last block (their contents do not matter).
    static constexpr std::size_t kInputSlack = 8;

    std::size_t outputBlockSize() const { return outputBlockSize_; }
    // Bytes of scratch memory that run() needs; each thread brings its own.
    std::size_t scratchSize() const { return spread_ ? 4 * inputBlockSize_ : 0; }
    // Writes the output block of one SNP (outputBlockSize() bytes into `out`): for each trio in order
    // its table word, the codes packed without gaps and the last byte padded with 0 bits. `chromosomeX`:
    // the SNP is on X (the kernel must have been built for X SNPs).
    void run(const unsigned char* block, unsigned char* out, unsigned char* scratch, bool chromosomeX = false) const;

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

    // The kernel of a run with `kPerTrio` and `kCepg`, by the word that a pair of its trios fills.
    template <PseudocontrolsPerTrio kPerTrio, bool kCepg>
    void runCount(const unsigned char* block, unsigned char* out, unsigned char* scratch, bool chromosomeX) const;
    template <class Word, bool kChromosomeX>
    void runWords(const unsigned char* block, unsigned char* out, unsigned char* scratch) const;
    template <class Word>
    void runWords(const unsigned char* block, unsigned char* out, unsigned char* scratch, bool chromosomeX) const;

    RuleTables tables_;
    std::size_t trios_;
    std::size_t inputBlockSize_;
    std::size_t outputBlockSize_;
    std::vector<std::uint32_t> pairWords_;           // the words of two trios, the first in the low bits
    std::vector<std::uint32_t> xPairWords_;          // the same for each pair of X rules, 4096 words each
    std::vector<const std::uint32_t*> xPairTables_;  // per pair, its X rules' words in xPairWords_
    std::vector<Run> runs_;
    std::vector<Scattered> scattered_;
    bool spread_ = false;
    TrioRecords last_{};  // the odd last trio, when there is one
};

}  // namespace trivexa
