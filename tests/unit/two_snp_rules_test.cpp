#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/trio.h"
#include "generate/two_snp_rules.h"
#include "support/fixture.h"
#include "support/genotype_text.h"
#include "support/trio_fixture.h"

using namespace trivexa;

namespace {
Genotype g(char digit) { return genotypeOfDigit(digit); }

char code(Genotype genotype) { return digitOf(genotype); }

// One interaction trio; the genotypes of each member are given as two characters, first SNP then
// second SNP.
struct InteractionTrio : TrioFixture<SubjectTwoSnps> {
    InteractionTrio(const std::string& fatherCodes, const std::string& motherCodes, const std::string& childCodes,
                    std::size_t pseudocontrols)
        : TrioFixture(std::uint32_t(pseudocontrols)) {
        set(father, fatherCodes);
        set(mother, motherCodes);
        set(child, childCodes);
    }
    static void set(Subject& subject, const std::string& codes) {
        subject.setGenotype(g(codes[0]).first, g(codes[0]).second, 1);
        subject.setGenotype(g(codes[1]).first, g(codes[1]).second, 2);
    }
    // The pseudocontrols' genotypes as "first/second" texts.
    std::vector<std::string> pseudocontrolGenotypes() const {
        std::vector<std::string> genotypes;
        for (const auto& p : trio.pseudocontrols)
            genotypes.push_back(std::string{code(p->getGenotype(1)), '/', code(p->getGenotype(2))});
        return genotypes;
    }
};

std::vector<std::string> repeated(const std::string& text, std::size_t count) {
    return std::vector<std::string>(count, text);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RuleCase {
    const char* name;
    const char* father;
    const char* mother;
    const char* child;
    bool cepg;
    std::vector<std::string> pseudocontrols;
    const char* bytes;  // the first SNP's block: the case's code, then the pseudocontrols'
};

// Father (0,1)/(0,1), mother (0,0)/(0,1), case (0,1)/(1,1): A = 0 0 1 1, B = 0 1 1 2; the case's pair
// is the third entry of A with the fourth of B.
const std::vector<std::string> kFirstPass = {"0/0", "0/2", "0/2", "0/3", "0/0", "0/2", "0/2", "0/3",
                                             "2/0", "2/2", "2/2", "2/0", "2/2", "2/2", "2/3"};
const std::vector<std::string> kAllPairs = {"0/0", "0/2", "0/2", "0/3", "0/0", "0/2", "0/2", "0/3",
                                            "2/0", "2/2", "2/2", "2/3", "2/0", "2/2", "2/2", "2/3"};

const RuleCase kRuleCases[] = {
    {"ExampleTrio", "22", "02", "23", false, kFirstPass, "02 00 a8 aa"},
    {"ExampleTrioCepg", "22", "02", "23", true, joined(kFirstPass, kAllPairs), "02 00 a8 aa 00 00 aa aa"},
    // All combinations equal: only the very first pair is the case's.
    {"AllHomozygous", "33", "33", "33", false, repeated("3/3", 15), "ff ff ff ff"},
    {"MissingAtSecondSnpOnly", "22", "02", "21", false, repeated("1/1", 15), "56 55 55 55"},
    {"MissingAtSecondSnpOnlyCepg", "22", "02", "21", true, repeated("1/1", 31), "56 55 55 55 55 55 55 55"},
    {"FatherMissingAtFirstSnpOnly", "12", "02", "23", false, repeated("1/1", 15), "56 55 55 55"},
    {"CaseMissingAtFirstSnp", "22", "02", "13", false, repeated("1/1", 15), "55 55 55 55"},
    // Consistent at the first SNP; at the second, parents 0 and 0 cannot have a heterozygous case.
    {"InconsistentAtSecondSnpOnly", "30", "20", "32", false, repeated("1/1", 15), "57 55 55 55"},
    {"InconsistentAtFirstSnpOnly", "03", "03", "23", true, repeated("1/1", 31), "56 55 55 55 55 55 55 55"},
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class TwoSnpRules : public testing::TestWithParam<RuleCase> {};

TEST_P(TwoSnpRules, PseudocontrolGenotypesAndFirstSnpCodes) {
    const RuleCase& c = GetParam();
    InteractionTrio t(c.father, c.mother, c.child, c.cepg ? 31 : 15);
    std::ostringstream out;
    BedWriter writer(out);
    makePseudocontrolsTwoSnps(t.trio, c.cepg, writer);
    EXPECT_EQ(t.pseudocontrolGenotypes(), c.pseudocontrols);
    EXPECT_EQ(hex(out.str()), c.bytes);
    writer.endBlock();  // whole bytes: nothing is left in the writer
    EXPECT_EQ(hex(out.str()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(TwoSnp, TwoSnpRules, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(TwoSnpRulesWriter, ContinuesAPartlyFilledByte) {
    // Two codes already in the writer: the trio's 16 codes end two codes into a fifth byte.
    InteractionTrio t("22", "02", "23", 15);
    std::ostringstream out;
    BedWriter writer(out);
    writer.append(Genotype{true, true});
    writer.append(Genotype{true, true});
    makePseudocontrolsTwoSnps(t.trio, false, writer);
    EXPECT_EQ(hex(out.str()), "2f 00 80 aa");
    writer.endBlock();  // the last two codes, heterozygous, in the low bits
    EXPECT_EQ(hex(out.str()), "2f 00 80 aa 0a");
}

void runRule(const char* father, const char* mother, const char* child, std::size_t pseudocontrols, bool cepg) {
    InteractionTrio t(father, mother, child, pseudocontrols);
    std::ostringstream out;
    BedWriter writer(out);
    makePseudocontrolsTwoSnps(t.trio, cepg, writer);
}

TEST(TwoSnpRulesDeathTest, TooFewPseudocontrolsEndTheRun) {
    const std::string message = "Failed to create pseudocontrol for subjects D1, M1 and C1!\n";
    EXPECT_EXIT(runRule("22", "02", "23", 14, false), testing::ExitedWithCode(1), message);
    EXPECT_EXIT(runRule("22", "02", "23", 30, true), testing::ExitedWithCode(1), message);
    // A trio that fails the check still needs all of its pseudocontrols.
    EXPECT_EXIT(runRule("22", "02", "21", 15, true), testing::ExitedWithCode(1), message);
}
}  // namespace
