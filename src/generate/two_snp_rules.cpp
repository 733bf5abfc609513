#include "generate/two_snp_rules.h"

#include <cstddef>

#include "core/bed_format.h"
#include "generate/one_snp_rules.h"

namespace trivexa {

TwoSnpPseudocontrols twoSnpPseudocontrols(TrioCodes first, TrioCodes second, bool cepg, Inheritance firstRule,
                                          Inheritance secondRule) {
    const Genotype father1 = genotypeFromCode(first.father), mother1 = genotypeFromCode(first.mother),
                   child1 = genotypeFromCode(first.child);
    const Genotype father2 = genotypeFromCode(second.father), mother2 = genotypeFromCode(second.mother),
                   child2 = genotypeFromCode(second.child);
    TwoSnpPseudocontrols result;
    const int passes = cepg ? 2 : 1;
    if (!passesTrioCheck(father1, mother1, child1, firstRule) ||
        !passesTrioCheck(father2, mother2, child2, secondRule)) {
        const unsigned missing = codeOf(kMissingGenotype);
        for (result.count = 0; result.count < std::size_t(16 * passes - 1); ++result.count)
            result.pairs[result.count] = {missing, missing};
        return result;
    }
    const std::array<Genotype, 4> combinations1 = alleleCombinations(father1, mother1, firstRule);
    const std::array<Genotype, 4> combinations2 = alleleCombinations(father2, mother2, secondRule);
    bool leftOut = false;
    for (int pass = 0; pass < passes; ++pass)
        for (const Genotype a : combinations1)
            for (const Genotype b : combinations2) {
                if (pass == 0 && !leftOut && a.alleleSum() == child1.alleleSum() &&
                    b.alleleSum() == child2.alleleSum()) {
                    leftOut = true;  // the case's own pair; a later pair with the same sums stays
                    continue;
                }
                result.pairs[result.count++] = {codeOf(a), codeOf(b)};
            }
    return result;
}

}  // namespace trivexa
