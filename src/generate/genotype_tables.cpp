#include "generate/genotype_tables.h"

#include <cstring>

#include "core/bed_format.h"
#include "generate/one_snp_rules.h"

namespace trivexa {

OneSnpTable makeOneSnpTable(std::uint32_t pseudocontrolsPerTrio, bool cepg) {
    OneSnpTable table;
    for (unsigned father = 0; father < 4; ++father)
        for (unsigned mother = 0; mother < 4; ++mother)
            for (unsigned child = 0; child < 4; ++child) {
                const std::vector<Genotype> list =
                    pseudoGenotypes(pseudocontrolsPerTrio, cepg, genotypeFromCode(father), genotypeFromCode(mother),
                                    genotypeFromCode(child));
                unsigned word = child;
                for (std::size_t k = 0; k < list.size(); ++k) word |= codeOf(list[k]) << (2 * (k + 1));
                table.words[tripleIndex(father, mother, child)] = std::uint16_t(word);
                table.codesPerTrio = unsigned(1 + list.size());
            }
    return table;
}

namespace {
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

template <class Word>
inline void store(unsigned char* out, Word word) {
    std::memcpy(out, &word, sizeof word);
}

inline unsigned tripleAt(const unsigned char* block, const std::uint32_t* positions) {
    return tripleIndex(codeAt(block, positions[0]), codeAt(block, positions[1]), codeAt(block, positions[2]));
}

inline bool inFileOrder(const TrioRecords& trio) {
    return trio.mother == trio.father + 1 && trio.child == trio.father + 2;
}
}  // namespace

void spreadCodes(const unsigned char* block, std::size_t blockSize, unsigned char* codes) {
    for (std::size_t b = 0; b < blockSize; ++b, codes += 4) std::memcpy(codes, kCodeSpread.codes[block[b]].data(), 4);
}

OneSnpKernel::OneSnpKernel(const OneSnpTable& table, const std::vector<TrioRecords>& trios, std::size_t inputBlockSize)
    : table_(table), trios_(trios.size()), inputBlockSize_(inputBlockSize),
      outputBlockSize_(::trivexa::outputBlockSize(table, trios.size())), pairWords_(4096) {
    // tripleIndex puts the father's code lowest, as the block does for the first of three records.
    static_assert(tripleIndex(1, 2, 3) == (1 | 2 << 2 | 3 << 4));
    for (unsigned index = 0; index < 4096; ++index)
        pairWords_[index] = std::uint32_t(table.words[index & 63]) | std::uint32_t(table.words[index >> 6])
                                                                         << (2 * table.codesPerTrio);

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

template <class Word>
void OneSnpKernel::runWords(const unsigned char* block, unsigned char* out, unsigned char* scratch) const {
    const std::uint32_t* pairWords = pairWords_.data();
    for (const Run& run : runs_) {
        unsigned char* o = out + std::size_t(run.firstPair) * sizeof(Word);
        std::uint64_t bit = std::uint64_t(run.position) * 2;
        std::uint32_t left = run.pairs;
        // Four pairs are 48 bits; with the shift to the first bit (at most 7) they fit one 8-byte load.
        for (; left >= 4; left -= 4, bit += 48, o += 4 * sizeof(Word)) {
            std::uint64_t bits;
            std::memcpy(&bits, block + (bit >> 3), 8);
            bits >>= (bit & 7);
            store(o, Word(pairWords[bits & 4095]));
            store(o + sizeof(Word), Word(pairWords[(bits >> 12) & 4095]));
            store(o + 2 * sizeof(Word), Word(pairWords[(bits >> 24) & 4095]));
            store(o + 3 * sizeof(Word), Word(pairWords[(bits >> 36) & 4095]));
        }
        for (; left > 0; --left, bit += 12, o += sizeof(Word)) {
            std::uint32_t bits;
            std::memcpy(&bits, block + (bit >> 3), 4);
            store(o, Word(pairWords[(bits >> (bit & 7)) & 4095]));
        }
    }
    if (spread_) {
        spreadCodes(block, inputBlockSize_, scratch);
        for (const Scattered& pair : scattered_) {
            const std::uint32_t* p = pair.positions;
            const unsigned index = tripleIndex(scratch[p[0]], scratch[p[1]], scratch[p[2]]) |
                                   tripleIndex(scratch[p[3]], scratch[p[4]], scratch[p[5]]) << 6;
            store(out + std::size_t(pair.pair) * sizeof(Word), Word(pairWords[index]));
        }
    } else {
        for (const Scattered& pair : scattered_)
            store(out + std::size_t(pair.pair) * sizeof(Word),
                  Word(pairWords[tripleAt(block, pair.positions) | tripleAt(block, pair.positions + 3) << 6]));
    }
    if (trios_ % 2) {
        // Half a pair: 1, 2 or 4 codes; the rest of a last byte stays 0.
        const std::uint32_t positions[3] = {last_.father, last_.mother, last_.child};
        const unsigned word = table_.words[tripleAt(block, positions)];
        unsigned char* o = out + (trios_ / 2) * sizeof(Word);
        for (unsigned b = 0; b < (table_.codesPerTrio + 3) / 4; ++b) o[b] = static_cast<unsigned char>(word >> (8 * b));
    }
}

void OneSnpKernel::run(const unsigned char* block, unsigned char* out, unsigned char* scratch) const {
    switch (table_.codesPerTrio) {
    case 2: runWords<std::uint8_t>(block, out, scratch); break;
    case 4: runWords<std::uint16_t>(block, out, scratch); break;
    case 8: runWords<std::uint32_t>(block, out, scratch); break;
    }
}

}  // namespace trivexa
