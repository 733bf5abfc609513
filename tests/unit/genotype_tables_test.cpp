#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bed_format.h"
#include "generate/bed_writer.h"
#include "generate/genotype_tables.h"
#include "generate/one_snp_rules.h"
#include "core/trio.h"
#include "support/fixture.h"

namespace {
struct Variant {
    std::int32_t pseudocontrolsPerTrio;
    bool cepg;
};
const Variant kVariants[] = {{1, false}, {1, true}, {3, false}, {3, true}};

// A trio of single-SNP subjects with as many pseudocontrols as the run makes.
struct TrioFixture {
    explicit TrioFixture(Variant variant)
        : father(1, 0, 0, 1, false, "F"), mother(2, 0, 0, 2, false, "M"), child(3, 1, 2, 1, true, "C"),
          trio("FAM", father, mother, child) {
        for (std::uint32_t k = 1; k <= pseudocontrolCount(variant.pseudocontrolsPerTrio, variant.cepg); ++k)
            trio.pseudocontrols.push_back(std::make_unique<SubjectOneSnp>(3 + k, 0, 0, 1, false, "C-pseudo"));
    }
    SubjectOneSnp father, mother, child;
    Trio trio;
};
}  // namespace

TEST(GenotypeTables, EveryWordEqualsTheRulesAndTheReferenceOperation) {
    for (const Variant variant : kVariants) {
        const OneSnpTable table = makeOneSnpTable(variant.pseudocontrolsPerTrio, variant.cepg);
        const unsigned n = pseudocontrolCount(variant.pseudocontrolsPerTrio, variant.cepg);
        ASSERT_EQ(table.codesPerTrio, 1 + n);
        for (unsigned f = 0; f < 4; ++f)
            for (unsigned m = 0; m < 4; ++m)
                for (unsigned c = 0; c < 4; ++c) {
                    SCOPED_TRACE(testing::Message() << "pc" << variant.pseudocontrolsPerTrio << " cepg " << variant.cepg
                                                    << " codes " << f << m << c);
                    const unsigned word = table.words[tripleIndex(f, m, c)];
                    const std::vector<Genotype> list =
                        pseudoGenotypes(variant.pseudocontrolsPerTrio, variant.cepg, genotypeFromCode(f),
                                        genotypeFromCode(m), genotypeFromCode(c));
                    ASSERT_EQ(list.size(), n);
                    EXPECT_EQ(word & 3u, c);
                    for (unsigned k = 0; k < n; ++k) EXPECT_EQ((word >> (2 * (k + 1))) & 3u, codeOf(list[k]));
                    EXPECT_EQ(word >> (2 * (n + 1)), 0u);

                    TrioFixture fixture(variant);
                    fixture.father.genotype = genotypeFromCode(f);
                    fixture.mother.genotype = genotypeFromCode(m);
                    fixture.child.genotype = genotypeFromCode(c);
                    std::ostringstream out;
                    int bits = 0, byte = 0;
                    fixture.trio.makePseudocontrolsOneSnp(variant.pseudocontrolsPerTrio, variant.cepg, out, bits, byte);
                    endBlock(byte, bits, out);
                    std::string expected;
                    for (unsigned b = 0; b < (table.codesPerTrio + 3) / 4; ++b)
                        expected += char((word >> (8 * b)) & 0xFF);
                    EXPECT_EQ(hex(out.str()), hex(expected));
                    for (unsigned k = 0; k < n; ++k)
                        EXPECT_EQ(codeOf(fixture.trio.pseudocontrols[k]->getGenotype(1)), codeOf(list[k]));
                }
    }
}

// The table path against Trio::makePseudocontrolsOneSnp with the bit writer, on random blocks and trios
// whose members sit anywhere in the block (shared parents included).
TEST(GenotypeTables, PackedBlocksEqualTheReferencePathOnRandomTrios) {
    std::mt19937 random(20240611);
    for (const Variant variant : kVariants)
        for (std::size_t trioCount : {0u, 1u, 2u, 3u, 5u, 17u, 64u}) {
            const std::size_t individuals = 3 + random() % 40;
            std::vector<unsigned char> block(bedBlockSize(individuals));
            for (unsigned char& byte : block) byte = static_cast<unsigned char>(random());
            std::vector<TrioRecords> records;
            std::vector<std::unique_ptr<TrioFixture>> fixtures;
            for (std::size_t t = 0; t < trioCount; ++t) {
                const TrioRecords record{std::uint32_t(random() % individuals), std::uint32_t(random() % individuals),
                                         std::uint32_t(random() % individuals)};
                records.push_back(record);
                auto fixture = std::make_unique<TrioFixture>(variant);
                fixture->father.genotype = genotypeFromCode(codeAt(block.data(), record.father));
                fixture->mother.genotype = genotypeFromCode(codeAt(block.data(), record.mother));
                fixture->child.genotype = genotypeFromCode(codeAt(block.data(), record.child));
                fixtures.push_back(std::move(fixture));
            }
            std::ostringstream reference;
            int bits = 0, byte = 0;
            for (auto& fixture : fixtures)
                fixture->trio.makePseudocontrolsOneSnp(variant.pseudocontrolsPerTrio, variant.cepg, reference, bits,
                                                       byte);
            endBlock(byte, bits, reference);

            const OneSnpTable table = makeOneSnpTable(variant.pseudocontrolsPerTrio, variant.cepg);
            std::string packed(outputBlockSize(table, records.size()) + 1, '\x5a');  // one guard byte
            std::vector<unsigned char> codes(4 * block.size());
            spreadCodes(block.data(), block.size(), codes.data());
            packOneSnpBlock(table, codes.data(), records, reinterpret_cast<unsigned char*>(packed.data()));
            EXPECT_EQ(packed.back(), '\x5a') << "wrote past the block";
            packed.pop_back();
            EXPECT_EQ(hex(packed), hex(reference.str()))
                << "pc" << variant.pseudocontrolsPerTrio << " cepg " << variant.cepg << " trios " << trioCount;
        }
}
