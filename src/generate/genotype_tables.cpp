#include "generate/genotype_tables.h"

#include <cstring>

#include "core/bed_format.h"
#include "generate/one_snp_rules.h"

namespace trivexa {

OneSnpTable makeOneSnpTable(PseudocontrolsPerTrio perTrio, bool cepg, Inheritance rule) {
    OneSnpTable table;
    for (unsigned father = 0; father < 4; ++father)
        for (unsigned mother = 0; mother < 4; ++mother)
            for (unsigned child = 0; child < 4; ++child) {
                const std::vector<Genotype> list =
                    pseudoGenotypes(perTrio, cepg, genotypeFromCode(father), genotypeFromCode(mother),
                                    genotypeFromCode(child), rule);
                std::uint64_t word = child;
                for (std::size_t k = 0; k < list.size(); ++k) word |= placeCodes(codeOf(list[k]), unsigned(k + 1));
                table.words[tripleIndex(father, mother, child)] = std::uint16_t(word);
                table.codesPerTrio = unsigned(1 + list.size());
            }
    return table;
}

RuleTables::RuleTables(PseudocontrolsPerTrio perTrio, bool cepg) : perTrio(perTrio), cepg(cepg) {
    for (const Inheritance rule :
         {Inheritance::Autosomal, Inheritance::XSon, Inheritance::XDaughter, Inheritance::XUnknownSex})
        tables[std::size_t(rule)] = makeOneSnpTable(perTrio, cepg, rule);
}

namespace {
// The X rules by their place among the nine X pair tables.
constexpr Inheritance kXRules[3] = {Inheritance::XSon, Inheritance::XDaughter, Inheritance::XUnknownSex};
constexpr unsigned xRulePlace(Inheritance rule) {
    return rule == Inheritance::XSon ? 0 : rule == Inheritance::XDaughter ? 1 : 2;
}

// The 4096 words of pairs of trios with the tables `a` (the first trio) and `b`: a pair's index is the
// field of its six codes, its word the first trio's word followed by the second's.
void appendPairWords(std::vector<std::uint32_t>& words, const OneSnpTable& a, const OneSnpTable& b) {
    for (unsigned index = 0; index < 4096; ++index)
        words.push_back(
            std::uint32_t(a.words[codesIn(index, 0, 3)] | placeCodes(b.words[codesIn(index, 3, 3)], a.codesPerTrio)));
}

// The four codes of each possible input byte, one per byte, the first individual first.
struct CodeSpread {
    std::array<std::array<unsigned char, 4>, 256> codes;
    CodeSpread() {
        for (unsigned byte = 0; byte < 256; ++byte)
            for (unsigned k = 0; k < 4; ++k) {
                const unsigned char block = static_cast<unsigned char>(byte);
                codes[byte][k] = static_cast<unsigned char>(codeAt(&block, k));
            }
    }
};
const CodeSpread kCodeSpread;

inline unsigned tripleAt(const unsigned char* block, const std::uint32_t* positions) {
    return tripleIndex(codeAt(block, positions[0]), codeAt(block, positions[1]), codeAt(block, positions[2]));
}

inline bool inFileOrder(const TrioRecords& trio) {
    return trio.mother == trio.father + 1 && trio.child == trio.father + 2;
}

// The word of a pair of trios of `kCodes` codes each, which the two trios fill whole. Only 2, 4 and 8
// codes have one: a count whose trios need another layout (three codes fill bytes only four trios at
// a time) does not build.
template <unsigned kCodes>
struct PairWordOf;
template <>
struct PairWordOf<2> {
    using Type = std::uint8_t;
};
template <>
struct PairWordOf<4> {
    using Type = std::uint16_t;
};
template <>
struct PairWordOf<8> {
    using Type = std::uint32_t;
};
}  // namespace

void spreadCodes(const unsigned char* block, std::size_t blockSize, unsigned char* codes) {
    for (std::size_t b = 0; b < blockSize; ++b, codes += 4) std::memcpy(codes, kCodeSpread.codes[block[b]].data(), 4);
}

OneSnpKernel::OneSnpKernel(const RuleTables& tables, const std::vector<TrioRecords>& trios, std::size_t inputBlockSize,
                           bool chromosomeX)
    : tables_(tables), trios_(trios.size()), inputBlockSize_(inputBlockSize),
      outputBlockSize_(::trivexa::outputBlockSize(tables[Inheritance::Autosomal], trios.size())) {
    // tripleIndex puts the father's code lowest, as the block does for the first of three records.
    static_assert(tripleIndex(1, 2, 3) == (1 | 2 << 2 | 3 << 4));
    pairWords_.reserve(4096);
    appendPairWords(pairWords_, tables[Inheritance::Autosomal], tables[Inheritance::Autosomal]);
    if (chromosomeX) {
        xPairWords_.reserve(9 * 4096);
        for (const Inheritance a : kXRules)
            for (const Inheritance b : kXRules) appendPairWords(xPairWords_, tables[a], tables[b]);
        xPairTables_.reserve(trios.size() / 2);
        for (std::size_t pair = 0; pair < trios.size() / 2; ++pair)
            xPairTables_.push_back(xPairWords_.data() + 4096 * (3 * xRulePlace(trios[2 * pair].xRule) +
                                                                xRulePlace(trios[2 * pair + 1].xRule)));
    }

    for (std::size_t pair = 0; pair < trios.size() / 2; ++pair) {
        const TrioRecords& a = trios[2 * pair];
        const TrioRecords& b = trios[2 * pair + 1];
        if (inFileOrder(a) && inFileOrder(b) && b.father == a.father + 3) {
            Run* last = runs_.empty() ? nullptr : &runs_.back();
            if (last && last->firstPair + last->pairs == pair && last->position + 6 * last->pairs == a.father)
                ++last->pairs;
            else runs_.push_back({std::uint32_t(pair), 1, a.father});
        } else {
            scattered_.push_back({std::uint32_t(pair), {a.father, a.mother, a.child, b.father, b.mother, b.child}});
        }
    }
    if (trios.size() % 2) last_ = trios.back();
    // Spreading costs four bytes per input byte; it pays when the scattered pairs read many codes.
    spread_ = scattered_.size() * 8 >= inputBlockSize;
}

template <class Word, bool kChromosomeX>
void OneSnpKernel::runWords(const unsigned char* block, unsigned char* out, unsigned char* scratch) const {
    // The word of a pair whose six codes are the field `index`: from the autosomal pair table, or at an
    // X SNP from the pair's own X pair table, whose address the pair keeps; `tables` points at the
    // addresses of a run of pairs (X SNPs only: it is never moved or read otherwise) and `k` picks one.
    const std::uint32_t* words = pairWords_.data();
    const std::uint32_t* const* pairTables = xPairTables_.data();
    const auto wordAt = [=]([[maybe_unused]] const std::uint32_t* const* tables, [[maybe_unused]] std::size_t k,
                            std::uint64_t index) {
        if constexpr (kChromosomeX) return Word(tables[k][index]);
        else return Word(words[index]);
    };
    const auto wordOf = [=](std::uint32_t pair, std::uint64_t index) { return wordAt(pairTables, pair, index); };
    const auto advance = []([[maybe_unused]] const std::uint32_t* const*& tables, [[maybe_unused]] std::size_t pairs) {
        if constexpr (kChromosomeX) tables += pairs;
    };
    for (const Run& run : runs_) {
        unsigned char* o = out + std::size_t(run.firstPair) * sizeof(Word);
        const std::uint32_t* const* tables = pairTables;
        advance(tables, run.firstPair);
        std::uint64_t position = run.position;
        std::size_t left = run.pairs;
        // Four pairs are 24 codes, which one field read holds.
        for (; left >= 4; left -= 4, position += 24, advance(tables, 4), o += 4 * sizeof(Word)) {
            const std::uint64_t codes = codeFieldAt(block, position);
            storeCodeField(o, wordAt(tables, 0, codesIn(codes, 0, 6)));
            storeCodeField(o + sizeof(Word), wordAt(tables, 1, codesIn(codes, 6, 6)));
            storeCodeField(o + 2 * sizeof(Word), wordAt(tables, 2, codesIn(codes, 12, 6)));
            storeCodeField(o + 3 * sizeof(Word), wordAt(tables, 3, codesIn(codes, 18, 6)));
        }
        for (; left > 0; --left, position += 6, advance(tables, 1), o += sizeof(Word))
            storeCodeField(o, wordAt(tables, 0, codesIn(codeFieldAt(block, position), 0, 6)));
    }
    if (spread_) {
        spreadCodes(block, inputBlockSize_, scratch);
        for (const Scattered& pair : scattered_) {
            const std::uint32_t* p = pair.positions;
            const std::uint64_t index = tripleIndex(scratch[p[0]], scratch[p[1]], scratch[p[2]]) |
                                        placeCodes(tripleIndex(scratch[p[3]], scratch[p[4]], scratch[p[5]]), 3);
            storeCodeField(out + std::size_t(pair.pair) * sizeof(Word), wordOf(pair.pair, index));
        }
    } else {
        for (const Scattered& pair : scattered_) {
            const std::uint64_t index =
                tripleAt(block, pair.positions) | placeCodes(tripleAt(block, pair.positions + 3), 3);
            storeCodeField(out + std::size_t(pair.pair) * sizeof(Word), wordOf(pair.pair, index));
        }
    }
    if (trios_ % 2) {
        // Half a pair: 1, 2 or 4 codes; the rest of a last byte stays 0.
        const std::uint32_t positions[3] = {last_.father, last_.mother, last_.child};
        const OneSnpTable& table = tables_[kChromosomeX ? last_.xRule : Inheritance::Autosomal];
        storeCodeField(out + (trios_ / 2) * sizeof(Word), table.words[tripleAt(block, positions)],
                       bedBlockSize(table.codesPerTrio));
    }
}

template <class Word>
void OneSnpKernel::runWords(const unsigned char* block, unsigned char* out, unsigned char* scratch,
                            bool chromosomeX) const {
    if (chromosomeX) runWords<Word, true>(block, out, scratch);
    else runWords<Word, false>(block, out, scratch);
}

template <PseudocontrolsPerTrio kPerTrio, bool kCepg>
void OneSnpKernel::runCount(const unsigned char* block, unsigned char* out, unsigned char* scratch,
                            bool chromosomeX) const {
    constexpr unsigned kCodes = codesPerTrio(kPerTrio, kCepg);
    using Word = typename PairWordOf<kCodes>::Type;
    // Four codes to a byte: the codes of two trios fill the pair word, and a table word holds a trio's.
    static_assert(2 * kCodes == 4 * sizeof(Word));
    static_assert(kCodes <= 4 * sizeof(OneSnpTable{}.words[0]));
    runWords<Word>(block, out, scratch, chromosomeX);
}

void OneSnpKernel::run(const unsigned char* block, unsigned char* out, unsigned char* scratch, bool chromosomeX) const {
    const bool cepg = tables_.cepg;
    switch (tables_.perTrio) {
    case PseudocontrolsPerTrio::One:
        return cepg ? runCount<PseudocontrolsPerTrio::One, true>(block, out, scratch, chromosomeX)
                    : runCount<PseudocontrolsPerTrio::One, false>(block, out, scratch, chromosomeX);
    case PseudocontrolsPerTrio::Three:
        return cepg ? runCount<PseudocontrolsPerTrio::Three, true>(block, out, scratch, chromosomeX)
                    : runCount<PseudocontrolsPerTrio::Three, false>(block, out, scratch, chromosomeX);
    case PseudocontrolsPerTrio::Fifteen:
        break;  // an interaction count: no rule tables are made for it (pseudoGenotypes refuses it)
    }
    outsideClosedSet();
}

}  // namespace trivexa
