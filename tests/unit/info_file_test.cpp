#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/trio.h"
#include "output/info_file.h"
#include "support/genotype_text.h"
#include "support/run_options.h"
#include "support/trio_fixture.h"

using namespace trivexa;

namespace {
unsigned code(char digit) { return codeOf(genotypeOfDigit(digit)); }

AlleleNames names(const std::vector<std::pair<std::string, std::string>>& perSnp) {
    AlleleNames table;
    for (std::uint32_t k = 0; k < perSnp.size(); ++k) table[k + 1] = {perSnp[k].first, perSnp[k].second};
    return table;
}

// One trio of a single-SNP run whose genotype texts hold one code per SNP; the info lists are filled
// through collectInfoCodes, SNP by SNP, as the driver does.
struct InfoTrio : TrioFixture {
    InfoTrio(const std::string& fatherCodes, const std::string& motherCodes, const std::string& childCodes,
             const std::vector<std::string>& pseudocontrolCodes, std::uint32_t setId = 1)
        : TrioFixture(std::uint32_t(pseudocontrolCodes.size())) {
        trio.setId = setId;
        for (std::size_t snp = 0; snp < childCodes.size(); ++snp) {
            std::vector<unsigned char> pseudocontrols;
            for (const std::string& codes : pseudocontrolCodes)
                pseudocontrols.push_back(static_cast<unsigned char>(code(codes[snp])));
            collectInfoCodes(trio, {code(fatherCodes[snp]), code(motherCodes[snp]), code(childCodes[snp])},
                             pseudocontrols);
        }
    }

    // `perTrio` is the run's count before the CEPG change.
    std::string lines(const AlleleNames& alleleNames, bool infoFather, bool infoMother, bool cepg,
                      std::uint32_t perTrio = 1) const {
        std::ostringstream out;
        Options options = runOptions(perTrio, cepg);
        options.infoFather = infoFather;
        options.infoMother = infoMother;
        writeInfoLines(trio, out, alleleNames, options);
        return out.str();
    }
};

TEST(InfoFileLines, EachOptionFormChoosesItsBlocks) {
    // Father heterozygous / homozygous allele 2, mother homozygous allele 2 / heterozygous, case
    // homozygous allele 1 / missing, one pseudocontrol heterozygous / homozygous allele 1.
    const InfoTrio t("23", "32", "01", {"20"});
    const AlleleNames alleles = names({{"A", "G"}, {"C", "T"}});
    struct Case {
        bool infoFather, infoMother;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, "F1 C1 C1 1\nF1 C1-pseudo-1 C1 1\n"},
        {true, false, "F1 C1 C1 1 A G T T A A 0 0\nF1 C1-pseudo-1 C1 1 A G T T A G C C\n"},
        {false, true, "F1 C1 C1 1 G G C T A A 0 0\nF1 C1-pseudo-1 C1 1 G G C T A G C C\n"},
        {true, true, "F1 C1 C1 1 A G T T G G C T A A 0 0\nF1 C1-pseudo-1 C1 1 A G T T G G C T A G C C\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.lines(alleles, c.infoFather, c.infoMother, false), c.expected)
            << "father " << c.infoFather << ", mother " << c.infoMother;
}

TEST(InfoFileLines, CepgExchangesTheParentsAfterTheFirstGroup) {
    // Father homozygous allele 1, mother homozygous allele 2: a line in parent order reads A A G G.
    const AlleleNames alleles = names({{"A", "G"}});
    struct Case {
        std::size_t pseudocontrols;
        bool cepg;
        std::size_t inOrder;  // pseudocontrols shown with the parents in order, the rest exchanged
    };
    const Case cases[] = {{3, true, 1}, {7, true, 3}, {31, true, 15}, {3, false, 3}, {15, false, 15}};
    for (const Case& c : cases) {
        const InfoTrio t("0", "3", "2", std::vector<std::string>(c.pseudocontrols, "1"), 4);
        std::string expected = "F1 C1 C1 4 A A G G A G\n";
        for (std::size_t k = 1; k <= c.pseudocontrols; ++k)
            expected +=
                "F1 C1-pseudo-" + std::to_string(k) + " C1 4" + (k <= c.inOrder ? " A A G G" : " G G A A") + " 0 0\n";
        EXPECT_EQ(t.lines(alleles, true, true, c.cepg, std::uint32_t(c.inOrder)), expected)
            << c.pseudocontrols << " pseudocontrols";
    }
}

TEST(InfoFileLines, InteractionPairsAreCollectedSnpBySnpAndNamedAfterTheirSnps) {
    TrioFixture fixture(31);
    Trio& trio = fixture.trio;
    trio.setId = 2;
    // Father 0 / 3, mother 2 / 2, case 2 / 3; every pseudocontrol 0 / missing.
    collectInfoCodes(trio, {code('0'), code('2'), code('2')}, std::vector<unsigned char>(31, 0));
    collectInfoCodes(trio, {code('3'), code('2'), code('3')}, std::vector<unsigned char>(31, 1));
    ASSERT_TRUE(trio.info);
    EXPECT_EQ(trio.info->father, (std::vector<Genotype>{{false, false}, {true, true}}));

    // The pair's SNPs are 7 and 3 of the map: the names of SNP 3 go with the first pair.
    AlleleNames map = names({{"a", "b"}, {"c", "d"}, {"G", "T"}, {"e", "f"}, {"g", "h"}, {"i", "j"}, {"A", "C"}});
    const AlleleNames pair = interactionAlleleNames(map, 7, 3);
    std::ostringstream out;
    Options options = runOptions(15, true, true);
    options.infoFather = true;
    writeInfoLines(trio, out, pair, options);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(all[0], "F1 C1 C1 2 G G C C G T C C");
    EXPECT_EQ(all[15], "F1 C1-pseudo-15 C1 2 G G C C G G 0 0");
    EXPECT_EQ(all[16], "F1 C1-pseudo-16 C1 2 G T A C G G 0 0");

    // The same SNP twice names both pairs after it.
    const AlleleNames same = interactionAlleleNames(map, 3, 3);
    EXPECT_EQ(getAlleleNames(same, 1), getAlleleNames(same, 2));
    EXPECT_EQ(getAlleleNames(same, 2)[1], "T");
}

TEST(InfoFileLines, SnpWithoutAlleleNamesShowsNoData) {
    EXPECT_EQ(getAlleleNames({}, 1), (AlleleNamePair{"NoData ", "NoData"}));
    std::ostringstream out;
    // SNP 1 named, SNP 2 not: heterozygous, homozygous allele 2, then missing, which needs no names.
    writeInfoGenotypes(out, names({{"A", "G"}}), {{false, true}, {false, true}, {true, false}});
    EXPECT_EQ(out.str(), " A G NoData  NoData 0 0");
}
}  // namespace
