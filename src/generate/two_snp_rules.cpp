#include <cstddef>
#include <cstdint>

#include "generate/bed_writer.h"
#include "generate/one_snp_rules.h"
#include "core/trio.h"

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
void Trio::makePseudocontrolsTwoSnps(bool cepg, std::ostream& bedOut, int& bedOutBits, int& bedOutByte) {
    const Genotype father1 = father->getGenotype(1), mother1 = mother->getGenotype(1), child1 = child->getGenotype(1);
    const Genotype father2 = father->getGenotype(2), mother2 = mother->getGenotype(2), child2 = child->getGenotype(2);

    appendGenotype(child1, bedOutByte, bedOutBits, bedOut);

    std::size_t next = 0;
    auto nextPseudocontrol = [&]() -> Subject& {
        if (next == pseudocontrols.size()) failedToCreatePseudocontrol(*this);
        return *pseudocontrols[next++];
    };

    if (!passesTrioCheck(father1, mother1, child1) || !passesTrioCheck(father2, mother2, child2)) {
        const std::uint32_t count = cepg ? 31 : 15;
        for (std::uint32_t k = 0; k < count; ++k) {
            Subject& pseudocontrol = nextPseudocontrol();
            pseudocontrol.setGenotype(kMissingGenotype.first, kMissingGenotype.second, 1);
            pseudocontrol.setGenotype(kMissingGenotype.first, kMissingGenotype.second, 2);
            appendGenotype(kMissingGenotype, bedOutByte, bedOutBits, bedOut);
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
                appendGenotype(genotype1, bedOutByte, bedOutBits, bedOut);
                pseudocontrol.setGenotype(genotype2.first, genotype2.second, 2);
            }
        }
    }
}
