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

inline unsigned tripleAt(const unsigned char* codes, const TrioRecords& trio) {
    return tripleIndex(codes[trio.father], codes[trio.mother], codes[trio.child]);
}

// Each trio's word is stored on its own, so that the trios of a block do not wait for each other.
void packBytes(const std::uint16_t* words, const unsigned char* codes, const TrioRecords* trio, const TrioRecords* end,
               unsigned char* out) {
    for (; trio != end; ++trio) *out++ = static_cast<unsigned char>(words[tripleAt(codes, *trio)]);
}

void packWords(const std::uint16_t* words, const unsigned char* codes, const TrioRecords* trio, const TrioRecords* end,
               unsigned char* out) {
    for (; trio != end; ++trio, out += 2) {
        const unsigned word = words[tripleAt(codes, *trio)];
        out[0] = static_cast<unsigned char>(word);
        out[1] = static_cast<unsigned char>(word >> 8);
    }
}

// Two trios of four bits share a byte; an odd last trio leaves the high half 0.
void packHalfBytes(const std::uint16_t* words, const unsigned char* codes, const TrioRecords* trio,
                   const TrioRecords* end, unsigned char* out) {
    for (; end - trio >= 2; trio += 2)
        *out++ = static_cast<unsigned char>(words[tripleAt(codes, trio[0])] | words[tripleAt(codes, trio[1])] << 4);
    if (trio != end) *out = static_cast<unsigned char>(words[tripleAt(codes, *trio)]);
}
}  // namespace

void spreadCodes(const unsigned char* block, std::size_t blockSize, unsigned char* codes) {
    for (std::size_t b = 0; b < blockSize; ++b, codes += 4) std::memcpy(codes, kCodeSpread.codes[block[b]].data(), 4);
}

void packOneSnpBlock(const OneSnpTable& table, const unsigned char* codes, const std::vector<TrioRecords>& trios,
                     unsigned char* out) {
    const TrioRecords* begin = trios.data();
    const TrioRecords* end = begin + trios.size();
    switch (table.codesPerTrio) {
    case 2: packHalfBytes(table.words.data(), codes, begin, end, out); break;
    case 4: packBytes(table.words.data(), codes, begin, end, out); break;
    case 8: packWords(table.words.data(), codes, begin, end, out); break;
    }
}

}  // namespace trivexa
