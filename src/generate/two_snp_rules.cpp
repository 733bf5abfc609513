#include <cstddef>
#include <cstdint>

#include "core/option_record.h"
#include "core/report.h"
#include "generate/one_snp_rules.h"
#include "generate/two_snp_rules.h"

namespace trivexa {

namespace {
// A combination of one paternal and one maternal allele, held as its number of second alleles.
constexpr Genotype genotypeOfSum(int sum) { return Genotype{sum == 2, sum >= 1}; }

// The four combinations in the order (f1, m1), (f1, m2), (f2, m1), (f2, m2).
struct AlleleSums {
    int sums[4];
    AlleleSums(Genotype father, Genotype mother)
        : sums{int(father.first) + int(mother.first), int(father.first) + int(mother.second),
               int(father.second) + int(mother.first), int(father.second) + int(mother.second)} {}
};
}  // namespace

// Every pair of one combination at the first SNP and one at the second is a pseudocontrol, except the
// first pair whose sums match the case's. Under CEPG a second pass adds all 16 pairs again, the case's
// included: they stand for the trio with the parents' roles exchanged. Only the first SNP's codes are
// appended here; the driver writes the second SNP's block from the stored genotypes.
void makePseudocontrolsTwoSnps(Trio& trio, bool cepg, BedWriter& bedOut) {
    const Subject &father = *trio.father, &mother = *trio.mother, &child = *trio.child;
    const Genotype father1 = father.getGenotype(1), mother1 = mother.getGenotype(1), child1 = child.getGenotype(1);
    const Genotype father2 = father.getGenotype(2), mother2 = mother.getGenotype(2), child2 = child.getGenotype(2);

    bedOut.append(child1);

    std::size_t next = 0;
    auto nextPseudocontrol = [&]() -> Subject& {
        if (next == trio.pseudocontrols.size())
            fail("Failed to create pseudocontrol for subjects " + father.individualId + ", " + mother.individualId +
                 " and " + child.individualId + "!\n");
        return *trio.pseudocontrols[next++];
    };

    if (!passesTrioCheck(father1, mother1, child1) || !passesTrioCheck(father2, mother2, child2)) {
        const std::uint32_t count = pseudocontrolCount(15, cepg);
        for (std::uint32_t k = 0; k < count; ++k) {
            Subject& pseudocontrol = nextPseudocontrol();
            pseudocontrol.setGenotype(kMissingGenotype.first, kMissingGenotype.second, 1);
            pseudocontrol.setGenotype(kMissingGenotype.first, kMissingGenotype.second, 2);
            bedOut.append(kMissingGenotype);
        }
        return;
    }

    const AlleleSums first(father1, mother1);
    const AlleleSums second(father2, mother2);
    const int caseSum1 = child1.alleleSum();
    const int caseSum2 = child2.alleleSum();
    bool leftOut = false;
    const int passes = cepg ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int a : first.sums) {
            for (int b : second.sums) {
                if (pass == 0 && !leftOut && a == caseSum1 && b == caseSum2) {
                    leftOut = true;
                    continue;
                }
                Subject& pseudocontrol = nextPseudocontrol();
                const Genotype genotype1 = genotypeOfSum(a);
                const Genotype genotype2 = genotypeOfSum(b);
                pseudocontrol.setGenotype(genotype1.first, genotype1.second, 1);
                bedOut.append(genotype1);
                pseudocontrol.setGenotype(genotype2.first, genotype2.second, 2);
            }
        }
    }
}

}  // namespace trivexa
