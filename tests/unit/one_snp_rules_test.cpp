/*
 * Checks the genotype rules for one SNP in a father, mother and child trio against a table of the
 * fifteen consistent trios. One test runs each row through the trio check and the four
 * pseudocontrol functions. The other builds the table's complement among all 64 code triples and
 * expects rejection and missing genotypes, so both depend on the table being complete.
 */
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/bed_format.h"
#include "core/trio.h"
#include "generate/one_snp_rules.h"

using namespace trivexa;

namespace {
using G = Genotype;
using List = std::vector<Genotype>;
constexpr G AA{false, false};  // homozygous allele 1
constexpr G AB{false, true};   // heterozygous
constexpr G BB{true, true};    // homozygous allele 2
// This differs from the heterozygote only in the order of its two flags; its code is 1, hence the
// runs of 1 expected from failing trios.
constexpr G NN{true, false};   // missing

struct ConsistentTrio {
    G father, mother, child;
    // Made of the two alleles the parents did not pass on: AB and AB with child AA leave BB.
    G one;       // the one pseudocontrol
    // The order follows the four allele pairings, the father's first allele with each of the
    // mother's, then his second, minus the first one equal to the child. AA and AB pair to AA, AB,
    // AA, AB; child AA leaves AB, AA, AB.
    List three;  // the three pseudocontrols, in order
};

// Every consistent trio without missing genotypes and its pseudocontrols.
const std::vector<ConsistentTrio> kConsistentTrios = {
    {AA, AA, AA, AA, {AA, AA, AA}}, {AA, AB, AA, AB, {AB, AA, AB}}, {AA, AB, AB, AA, {AA, AA, AB}},
    {AA, BB, AB, AB, {AB, AB, AB}}, {AB, AA, AA, AB, {AA, AB, AB}}, {AB, AA, AB, AA, {AA, AA, AB}},
    {AB, AB, AA, BB, {AB, AB, BB}}, {AB, AB, AB, AB, {AA, AB, BB}}, {AB, AB, BB, AA, {AA, AB, AB}},
    {AB, BB, AB, BB, {AB, BB, BB}}, {AB, BB, BB, AB, {AB, AB, BB}}, {BB, AA, AB, AB, {AB, AB, AB}},
    {BB, AB, AB, BB, {BB, AB, BB}}, {BB, AB, BB, AB, {AB, AB, BB}}, {BB, BB, BB, BB, {BB, BB, BB}},
};

std::string text(const List& list) {
    std::string out;
    for (G g : list) out += std::to_string(codeOf(g));
    return out;
}
}  // namespace

TEST(OneSnpRules, ConsistentTriosGiveTheirPseudocontrolsInAllFourVariants) {
    for (const ConsistentTrio& t : kConsistentTrios) {
        SCOPED_TRACE(text({t.father, t.mother, t.child}));
        EXPECT_TRUE(passesTrioCheck(t.father, t.mother, t.child));
        EXPECT_EQ(untransmittedGenotype(t.father, t.mother, t.child), t.one);
        EXPECT_EQ(text(pseudoGenotypes3(t.father, t.mother, t.child)), text(t.three));
        // With exchangeable parents the case's own genotype sits between the two groups.
        EXPECT_EQ(text(pseudoGenotypes1Cepg(t.father, t.mother, t.child)), text({t.one, t.child, t.one}));
        // For AA, AB and child AA this gives AB AA AB, AA, AB AA AB.
        List seven = t.three;
        seven.push_back(t.child);
        seven.insert(seven.end(), t.three.begin(), t.three.end());
        EXPECT_EQ(text(pseudoGenotypes3Cepg(t.father, t.mother, t.child)), text(seven));
    }
}

TEST(OneSnpRules, EveryOtherTripleFailsTheCheckAndGetsOnlyMissingGenotypes) {
    std::set<std::tuple<unsigned, unsigned, unsigned>> consistent;
    for (const ConsistentTrio& t : kConsistentTrios)
        consistent.insert({codeOf(t.father), codeOf(t.mother), codeOf(t.child)});
    int failing = 0;
    for (unsigned f = 0; f < 4; ++f)
        for (unsigned m = 0; m < 4; ++m)
            for (unsigned c = 0; c < 4; ++c) {
                if (consistent.count({f, m, c})) continue;
                ++failing;
                const G father = genotypeFromCode(f), mother = genotypeFromCode(m), child = genotypeFromCode(c);
                SCOPED_TRACE(text({father, mother, child}));
                EXPECT_FALSE(passesTrioCheck(father, mother, child));
                EXPECT_EQ(untransmittedGenotype(father, mother, child), NN);
                EXPECT_EQ(text(pseudoGenotypes3(father, mother, child)), "111");
                // The middle place, which holds the child in a consistent trio, is missing here
                // too, even when the child's genotype is known.
                EXPECT_EQ(text(pseudoGenotypes1Cepg(father, mother, child)), "111");
                EXPECT_EQ(text(pseudoGenotypes3Cepg(father, mother, child)), "1111111");
            }
    // A duplicated table row would collapse in the set and raise this count above 49.
    EXPECT_EQ(failing, 64 - 15);
}
