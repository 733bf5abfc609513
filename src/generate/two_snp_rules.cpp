#include "generate/two_snp_rules.h"

#include <cstddef>

#include "core/bed_format.h"
#include "generate/one_snp_rules.h"

namespace trivexa {

namespace {
// The code of a combination of one paternal and one maternal allele, held as its number of second
// alleles.
constexpr unsigned codeOfSum(int sum) { return codeOf(Genotype{sum == 2, sum >= 1}); }

// The four combinations in the order (f1, m1), (f1, m2), (f2, m1), (f2, m2), as allele sums.
struct AlleleSums {
    int sums[4];
    AlleleSums(Genotype father, Genotype mother)
        : sums{int(father.first) + int(mother.first), int(father.first) + int(mother.second),
               int(father.second) + int(mother.first), int(father.second) + int(mother.second)} {}
};
}  // namespace

TwoSnpPseudocontrols twoSnpPseudocontrols(TrioCodes first, TrioCodes second, bool cepg) {
    const Genotype father1 = genotypeFromCode(first.father), mother1 = genotypeFromCode(first.mother),
                   child1 = genotypeFromCode(first.child);
    const Genotype father2 = genotypeFromCode(second.father), mother2 = genotypeFromCode(second.mother),
                   child2 = genotypeFromCode(second.child);
    TwoSnpPseudocontrols result;
    const int passes = cepg ? 2 : 1;
    if (!passesTrioCheck(father1, mother1, child1) || !passesTrioCheck(father2, mother2, child2)) {
        const unsigned missing = codeOf(kMissingGenotype);
        for (result.count = 0; result.count < std::size_t(16 * passes - 1); ++result.count)
            result.pairs[result.count] = {missing, missing};
        return result;
    }
    const AlleleSums sums1(father1, mother1);
    const AlleleSums sums2(father2, mother2);
    const int caseSum1 = child1.alleleSum();
    const int caseSum2 = child2.alleleSum();
    bool leftOut = false;
    for (int pass = 0; pass < passes; ++pass)
        for (const int a : sums1.sums)
            for (const int b : sums2.sums) {
                if (pass == 0 && !leftOut && a == caseSum1 && b == caseSum2) {
                    leftOut = true;  // the case's own pair; a later pair with the same sums stays
                    continue;
                }
                result.pairs[result.count++] = {codeOfSum(a), codeOfSum(b)};
            }
    return result;
}

}  // namespace trivexa
