#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/map_output.h"
#include "core/option_record.h"
#include "core/trio.h"
#include "output/info_file.h"
#include "support/genotype_text.h"
#include "support/run_options.h"
#include "support/trio_fixture.h"

using namespace trivexa;

namespace {
unsigned code(char digit) { return codeOf(genotypeOfDigit(digit)); }

// Records of an output map with these allele names, one record per SNP.
std::vector<MapRecord> names(const std::vector<std::pair<std::string, std::string>>& perSnp) {
    std::vector<MapRecord> records;
    for (std::size_t k = 0; k < perSnp.size(); ++k)
        records.push_back({"1", "snp" + std::to_string(k + 1), "0", "1", perSnp[k].first, perSnp[k].second});
    return records;
}

// The info lines of one trio whose genotype texts hold one code per SNP: its father's, mother's and
// case's codes and each pseudocontrol's, all kept by the info file.
struct InfoTrio : TrioFixture {
    InfoTrio(const std::string& fatherCodes, const std::string& motherCodes, const std::string& childCodes,
             const std::vector<std::string>& pseudocontrolCodes, std::uint32_t setNumber = 1)
        : TrioFixture(std::uint32_t(pseudocontrolCodes.size())),
          rows{fatherCodes, motherCodes, childCodes} {
        trio.setNumber = setNumber;
        rows.insert(rows.end(), pseudocontrolCodes.begin(), pseudocontrolCodes.end());
    }

    // `perTrio` is the run's count before the CEPG change.
    std::string lines(const std::vector<MapRecord>& map, bool infoFather, bool infoMother, bool cepg,
                      PseudocontrolsPerTrio perTrio = kPc1, bool interaction = false, unsigned threads = 1,
                      std::size_t copies = 1) const {
        Options options = runOptions(perTrio, cepg, interaction);
        options.infoFileName = "info";
        options.infoFather = infoFather;
        options.infoMother = infoMother;
        InfoFile info(options);
        for (const MapRecord& record : map) info.mapRecord(record);
        const Trios trios(copies, trio);
        info.beginCollection(trios, std::uint32_t(rows[0].size()), true);
        for (std::size_t t = 0; t < copies; ++t)
            for (unsigned row = 0; row < rows.size(); ++row)
                for (std::uint32_t snp = 0; snp < rows[row].size(); ++snp)
                    info.collect(t, row, snp, code(rows[row][snp]));
        std::ostringstream out;
        InfoFile::Writing writing;
        writing.threads = threads;
        writing.groupBytes = 1000;  // a few trios a group
        EXPECT_TRUE(info.write(out, trios, writing));
        return out.str();
    }

    std::vector<std::string> rows;  // father, mother, case, then each pseudocontrol
};

TEST(InfoFileLines, EachOptionFormChoosesItsBlocks) {
    // Father heterozygous / homozygous allele 2, mother homozygous allele 2 / heterozygous, case
    // homozygous allele 1 / missing, one pseudocontrol heterozygous / homozygous allele 1.
    const InfoTrio t("23", "32", "01", {"20"});
    const auto alleles = names({{"A", "G"}, {"C", "T"}});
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
    const auto alleles = names({{"A", "G"}});
    struct Case {
        std::size_t pseudocontrols;
        bool cepg;
        std::size_t inOrder;  // pseudocontrols shown with the parents in order, the rest exchanged
        PseudocontrolsPerTrio perTrio;
    };
    const Case cases[] = {
        {3, true, 1, kPc1}, {7, true, 3, kPc3}, {31, true, 15, kPc15}, {3, false, 3, kPc3}, {15, false, 15, kPc15}};
    for (const Case& c : cases) {
        const InfoTrio t("0", "3", "2", std::vector<std::string>(c.pseudocontrols, "1"), 4);
        std::string expected = "F1 C1 C1 4 A A G G A G\n";
        for (std::size_t k = 1; k <= c.pseudocontrols; ++k)
            expected +=
                "F1 C1-pseudo-" + std::to_string(k) + " C1 4" + (k <= c.inOrder ? " A A G G" : " G G A A") + " 0 0\n";
        EXPECT_EQ(t.lines(alleles, true, true, c.cepg, c.perTrio), expected)
            << c.pseudocontrols << " pseudocontrols";
    }
}

TEST(InfoFileLines, InteractionPairsAreNamedAfterTheirRecords) {
    // Father 0 / 3, mother 2 / 2, case 2 / 3; every pseudocontrol 0 / missing. The output map of the
    // pair holds its SNPs in file order, and each pair is named after its own record.
    const InfoTrio t("03", "22", "23", std::vector<std::string>(31, "01"), 2);
    std::istringstream lines(t.lines(names({{"G", "T"}, {"A", "C"}}), true, false, true, kPc15, true));
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(all[0], "F1 C1 C1 2 G G C C G T C C");
    EXPECT_EQ(all[15], "F1 C1-pseudo-15 C1 2 G G C C G G 0 0");
    EXPECT_EQ(all[16], "F1 C1-pseudo-16 C1 2 G T A C G G 0 0");
}

TEST(InfoFileLines, SnpWithoutAlleleNamesShowsNoData) {
    // SNP 1 named, SNP 2 not: the case heterozygous at both, its pseudocontrol homozygous allele 2, then
    // missing, which needs no names.
    const InfoTrio t("00", "00", "22", {"31"});
    EXPECT_EQ(t.lines(names({{"A", "G"}}), true, false, false),
              "F1 C1 C1 1 A A NoData  NoData  A G NoData  NoData\n"
              "F1 C1-pseudo-1 C1 1 A A NoData  NoData  G G 0 0\n");
}

TEST(InfoFileLines, EveryThreadCountWritesTheSameLines) {
    const InfoTrio t("0123", "3210", "2222", {"0000", "1111", "2222"}, 9);
    const auto alleles = names({{"A", "G"}, {"C", "T"}, {"AT", "A"}, {"G", "GACGTACGTT"}});
    const std::string one = t.lines(alleles, true, true, false, kPc3, false, 1, 100);
    EXPECT_EQ(one.substr(0, one.find('\n')),
              "F1 C1 C1 9 A A 0 0 AT A GACGTACGTT GACGTACGTT G G C T 0 0 G G A G C T AT A G GACGTACGTT");
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 400);
    for (const unsigned threads : {2u, 8u})
        EXPECT_EQ(t.lines(alleles, true, true, false, kPc3, false, threads, 100), one) << threads << " threads";
}

TEST(InfoFileLines, AlleleNamesAreKeptOnlyForGenotypeColumns) {
    // With "-info" alone the records name nothing, and the lines have their four columns only.
    const InfoTrio t("0", "3", "2", {"2"});
    Options options = runOptions();
    options.infoFileName = "info";
    InfoFile info(options);
    EXPECT_FALSE(info.collects());
    for (const MapRecord& record : names({{"A", "G"}})) info.mapRecord(record);
    const Trios trios{t.trio};
    std::ostringstream out;
    EXPECT_TRUE(info.write(out, trios, {}));
    EXPECT_EQ(out.str(), "F1 C1 C1 1\nF1 C1-pseudo-1 C1 1\n");
}

}  // namespace
