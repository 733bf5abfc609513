#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/trio.h"
#include "generate/two_snp_rules.h"
#include "support/genotype_text.h"

using namespace trivexa;

namespace {
// Codes as the digits of support/genotype_text.h; each member's two digits are its codes at the first
// and at the second SNP.
unsigned codeOfDigit(char digit) { return codeOf(genotypeOfDigit(digit)); }

// The rule's pseudocontrols as "first/second" code texts.
std::vector<std::string> ruleTexts(const char* father, const char* mother, const char* child, bool cepg) {
    const TrioCodes first{codeOfDigit(father[0]), codeOfDigit(mother[0]), codeOfDigit(child[0])};
    const TrioCodes second{codeOfDigit(father[1]), codeOfDigit(mother[1]), codeOfDigit(child[1])};
    const TwoSnpPseudocontrols result = twoSnpPseudocontrols(first, second, cepg);
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < result.count; ++k)
        texts.push_back(std::string{digitOf(genotypeFromCode(result.pairs[k].first)), '/',
                                    digitOf(genotypeFromCode(result.pairs[k].second))});
    return texts;
}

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
};

// Father (0,1)/(0,1), mother (0,0)/(0,1), case (0,1)/(1,1): A = 0 0 1 1, B = 0 1 1 2; the case's pair
// is the third entry of A with the fourth of B.
const std::vector<std::string> kFirstPass = {"0/0", "0/2", "0/2", "0/3", "0/0", "0/2", "0/2", "0/3",
                                             "2/0", "2/2", "2/2", "2/0", "2/2", "2/2", "2/3"};
const std::vector<std::string> kAllPairs = {"0/0", "0/2", "0/2", "0/3", "0/0", "0/2", "0/2", "0/3",
                                            "2/0", "2/2", "2/2", "2/3", "2/0", "2/2", "2/2", "2/3"};

const RuleCase kRuleCases[] = {
    {"ExampleTrio", "22", "02", "23", false, kFirstPass},
    {"ExampleTrioCepg", "22", "02", "23", true, joined(kFirstPass, kAllPairs)},
    // All combinations equal: only the very first pair is the case's.
    {"AllHomozygous", "33", "33", "33", false, repeated("3/3", 15)},
    {"MissingAtSecondSnpOnly", "22", "02", "21", false, repeated("1/1", 15)},
    {"MissingAtSecondSnpOnlyCepg", "22", "02", "21", true, repeated("1/1", 31)},
    {"FatherMissingAtFirstSnpOnly", "12", "02", "23", false, repeated("1/1", 15)},
    {"CaseMissingAtFirstSnp", "22", "02", "13", false, repeated("1/1", 15)},
    // Consistent at the first SNP; at the second, parents 0 and 0 cannot have a heterozygous case.
    {"InconsistentAtSecondSnpOnly", "30", "20", "32", false, repeated("1/1", 15)},
    {"InconsistentAtFirstSnpOnly", "03", "03", "23", true, repeated("1/1", 31)},
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class TwoSnpRules : public testing::TestWithParam<RuleCase> {};

TEST_P(TwoSnpRules, PseudocontrolCodesAtBothSnps) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(ruleTexts(c.father, c.mother, c.child, c.cepg), c.pseudocontrols);
}

INSTANTIATE_TEST_SUITE_P(TwoSnp, TwoSnpRules, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
