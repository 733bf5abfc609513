#include "generate/genotype_tables.h"

#include "generate/bed_format.h"
#include "generate/one_snp_rules.h"

OneSnpTable makeOneSnpTable(std::int32_t pseudocontrolsPerTrio, bool cepg) {
    OneSnpTable table;
    for (unsigned father = 0; father < 4; ++father)
        for (unsigned mother = 0; mother < 4; ++mother)
            for (unsigned child = 0; child < 4; ++child) {
                const std::vector<Genotype> list = pseudoGenotypes(
                    pseudocontrolsPerTrio, cepg, genotypeFromCode(father), genotypeFromCode(mother),
                    genotypeFromCode(child));
                unsigned word = child;
                for (std::size_t k = 0; k < list.size(); ++k) word |= codeOf(list[k]) << (2 * (k + 1));
                table.words[tripleIndex(father, mother, child)] = std::uint16_t(word);
                table.codesPerTrio = unsigned(1 + list.size());
            }
    return table;
}

namespace {
template <unsigned Width>
void packWords(const std::uint16_t* words, const unsigned char* in, const TrioRecords* trio, const TrioRecords* end,
               unsigned char* out) {
    // Whole trios go into a 64-bit accumulator; every 32 bits are stored as four bytes.
    std::uint64_t pending = 0;
    unsigned bits = 0;
    for (; trio != end; ++trio) {
        const unsigned index = tripleIndex(codeAt(in, trio->father), codeAt(in, trio->mother), codeAt(in, trio->child));
        pending |= std::uint64_t(words[index]) << bits;
        bits += Width;
        if (bits >= 32) {
            out[0] = static_cast<unsigned char>(pending);
            out[1] = static_cast<unsigned char>(pending >> 8);
            out[2] = static_cast<unsigned char>(pending >> 16);
            out[3] = static_cast<unsigned char>(pending >> 24);
            out += 4;
            pending >>= 32;
            bits -= 32;
        }
    }
    for (; bits > 0; bits = bits > 8 ? bits - 8 : 0) {
        *out++ = static_cast<unsigned char>(pending);
        pending >>= 8;
    }
}
}  // namespace

void packOneSnpBlock(const OneSnpTable& table, const unsigned char* inputBlock, const std::vector<TrioRecords>& trios,
                     unsigned char* out) {
    const TrioRecords* begin = trios.data();
    const TrioRecords* end = begin + trios.size();
    switch (table.codesPerTrio) {
    case 2: packWords<4>(table.words.data(), inputBlock, begin, end, out); break;
    case 4: packWords<8>(table.words.data(), inputBlock, begin, end, out); break;
    case 8: packWords<16>(table.words.data(), inputBlock, begin, end, out); break;
    }
}
