// Writes a synthetic PLINK file set for timing runs:
//
//   make_bench_data PREFIX TRIOS SNPS [SEED] [X | interleaved]
//
// gives PREFIX.bed, PREFIX.bim, PREFIX.fam and PREFIX.cases.txt (the family and individual IDs of the
// cases, one per line, for subsetting the same individuals with other tools). Family k (from 1) has
// the records father, mother and affected child, in this order; genotypes follow allele frequencies
// that vary by SNP, children get one allele from each parent, and about one genotype in 64 is
// missing. The SNPs are spread over chromosomes 1 to 22 in ascending order (PLINK 2 refuses a map
// whose chromosomes are split). With X every SNP is on chromosome X instead: fathers have one X (a
// homozygous genotype), sons (the odd families) their mother's allele as a homozygous genotype and
// daughters their father's allele and one of their mother's. With interleaved the records stand in a
// random order instead (the families' records far apart), the .fam's lines and the .bed's columns
// permuted together, so that each record keeps its genotypes. The same arguments always give the same
// files.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// xorshift64*: fast, and the same numbers on every platform.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
};

constexpr unsigned kHomozygous1 = 0, kMissing = 1, kHeterozygous = 2, kHomozygous2 = 3;

// A parent's code from 6 random bits under an allele-2 frequency of p / 8 (p from 1 to 4); one value
// of 64 is missing.
unsigned parentCode(unsigned bits, unsigned p) {
    if (bits == 63) return kMissing;
    const double q = p / 8.0;
    const double x = bits / 63.0;
    if (x < (1 - q) * (1 - q)) return kHomozygous1;
    if (x < (1 - q) * (1 - q) + 2 * q * (1 - q)) return kHeterozygous;
    return kHomozygous2;
}

unsigned transmitted(unsigned code, unsigned bit) {
    switch (code) {
    case kHomozygous1: return 0;
    case kHomozygous2: return 1;
    default: return bit;  // heterozygous or missing: either allele
    }
}

// A male's X code from 6 random bits: homozygous for his one allele, one value of 64 missing.
unsigned maleXCode(unsigned bits, unsigned p) {
    if (bits == 63) return kMissing;
    return bits / 63.0 < 1 - p / 8.0 ? kHomozygous1 : kHomozygous2;
}

// The codes of one family (father in bits 0-1, mother 2-3, child 4-5) from 20 random bits, for each
// of four allele frequencies: 4 x 2^20 entries, built once. `x`: at an X SNP, for a son (`son`) or a
// daughter.
std::vector<std::uint8_t> familyTable(bool x = false, bool son = false) {
    std::vector<std::uint8_t> table(std::size_t(4) << 20);
    for (unsigned p = 1; p <= 4; ++p)
        for (unsigned r = 0; r < (1u << 20); ++r) {
            const unsigned father = x ? maleXCode(r & 63, p) : parentCode(r & 63, p);
            const unsigned mother = parentCode((r >> 6) & 63, p);
            const unsigned fromMother = transmitted(mother, (r >> 13) & 1);
            // A son's one X counts twice in his homozygous genotype.
            const unsigned alleles = x && son ? 2 * fromMother : transmitted(father, (r >> 12) & 1) + fromMother;
            const unsigned child = ((r >> 14) & 63) == 63 ? kMissing
                                   : alleles == 0         ? kHomozygous1
                                   : alleles == 1         ? kHeterozygous
                                                          : kHomozygous2;
            table[(std::size_t(p - 1) << 20) | r] = std::uint8_t(father | mother << 2 | child << 4);
        }
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6 || (argc == 6 && std::string(argv[5]) != "X" && std::string(argv[5]) != "interleaved")) {
        std::cerr << "usage: make_bench_data PREFIX TRIOS SNPS [SEED] [X | interleaved]\n";
        return 1;
    }
    const bool x = argc == 6 && std::string(argv[5]) == "X";
    const bool interleaved = argc == 6 && !x;
    const std::string prefix = argv[1];
    const std::uint64_t trios = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t snps = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t seed = argc >= 5 ? std::strtoull(argv[4], nullptr, 10) : 1;

    const std::size_t individuals = std::size_t(trios) * 3;
    // The record at each place of the files: individual r (from 0) is member r % 3 (father, mother,
    // child) of family r / 3 + 1.
    std::vector<std::uint32_t> order(individuals);
    for (std::size_t r = 0; r < individuals; ++r) order[r] = std::uint32_t(r);
    if (interleaved) {
        Random shuffle{seed * 0x2545F4914F6CDD1DULL + 7};
        for (std::size_t r = individuals; r > 1; --r) std::swap(order[r - 1], order[shuffle.next() % r]);
    }
    {
        std::ofstream fam(prefix + ".fam");
        std::ofstream cases(prefix + ".cases.txt");
        std::string text;
        for (const std::uint32_t r : order) {
            const std::string k = std::to_string(r / 3 + 1);
            const std::string fid = "FAM" + k;
            switch (r % 3) {
            case 0: text += fid + " F" + k + " 0 0 1 1\n"; break;
            case 1: text += fid + " M" + k + " 0 0 2 1\n"; break;
            default: text += fid + " C" + k + " F" + k + " M" + k + ((r / 3) % 2 ? " 2" : " 1") + " 2\n";
            }
            if (text.size() > (1u << 20)) {
                fam << text;
                text.clear();
            }
        }
        fam << text;
        for (std::uint64_t k = 1; k <= trios; ++k) cases << "FAM" << k << " C" << k << '\n';
        if (!fam || !cases) return 1;
    }
    {
        std::ofstream bim(prefix + ".bim");
        std::string text;
        for (std::uint64_t s = 1; s <= snps; ++s) {
            text += x ? std::string("X") : std::to_string((s - 1) * 22 / snps + 1);
            text += " rs";
            text += std::to_string(s);
            text += " 0 ";
            text += std::to_string(s * 100);
            text += s % 2 ? " A G\n" : " C T\n";
            if (text.size() > (1u << 20)) {
                bim << text;
                text.clear();
            }
        }
        bim << text;
        if (!bim) return 1;
    }

    // Families alternate: the odd ones have a son, the even ones a daughter.
    const std::vector<std::uint8_t> table = familyTable(x, true);
    const std::vector<std::uint8_t> daughterTable = x ? familyTable(true, false) : table;
    std::FILE* bed = std::fopen((prefix + ".bed").c_str(), "wb");
    if (!bed) return 1;
    const unsigned char header[3] = {0x6C, 0x1B, 0x01};
    std::fwrite(header, 1, 3, bed);
    std::vector<unsigned char> block((individuals + 3) / 4);
    std::vector<unsigned char> permuted(interleaved ? block.size() : 0);
    Random random{seed * 0x9E3779B97F4A7C15ULL + 1};
    for (std::uint64_t s = 0; s < snps; ++s) {
        const std::size_t frequency = (s % 4) << 20;
        std::uint64_t pending = 0;  // codes not yet stored, the oldest in the low bits
        unsigned bits = 0;
        unsigned char* out = block.data();
        std::uint64_t draw = 0;
        for (std::uint64_t k = 0; k < trios; ++k) {
            if (k % 3 == 0) draw = random.next();
            // Family k + 1: a son when k is even.
            const std::uint8_t* codes = (k % 2 == 0 ? table : daughterTable).data() + frequency;
            pending |= std::uint64_t(codes[draw & 0xFFFFF]) << bits;
            draw >>= 20;
            bits += 6;
            while (bits >= 8) {
                *out++ = static_cast<unsigned char>(pending);
                pending >>= 8;
                bits -= 8;
            }
        }
        if (bits > 0) *out = static_cast<unsigned char>(pending);
        if (interleaved) {
            // Place p of the file holds the codes of record order[p].
            std::fill(permuted.begin(), permuted.end(), 0);
            for (std::size_t p = 0; p < individuals; ++p) {
                const unsigned code = block[order[p] / 4] >> (2 * (order[p] % 4)) & 3u;
                permuted[p / 4] = static_cast<unsigned char>(permuted[p / 4] | code << (2 * (p % 4)));
            }
            std::fwrite(permuted.data(), 1, permuted.size(), bed);
        } else {
            std::fwrite(block.data(), 1, block.size(), bed);
        }
    }
    return std::fclose(bed) == 0 ? 0 : 1;
}
