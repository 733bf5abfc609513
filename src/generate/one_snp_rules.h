#pragma once

#include <cstdint>
#include <vector>

#include "core/genotype.h"

namespace trivexa {

// The genotype rules of single-SNP pseudocontrols. They work on genotype values only and have no side
// effects; the per-SNP tables of generate/genotype_tables.h are built from them.

// The trio check: no genotype is missing, and the case has one allele from each parent (its first
// from the father and its second from the mother, or the other way round).
inline bool passesTrioCheck(Genotype father, Genotype mother, Genotype child) {
    if (father.isMissing() || mother.isMissing() || child.isMissing()) return false;
    auto fromFather = [&](bool allele) { return allele == father.first || allele == father.second; };
    auto fromMother = [&](bool allele) { return allele == mother.first || allele == mother.second; };
    return (fromFather(child.first) && fromMother(child.second)) ||
           (fromFather(child.second) && fromMother(child.first));
}

// The genotype of the two parental alleles the case did not receive; missing when the trio fails the
// check.
Genotype untransmittedGenotype(Genotype father, Genotype mother, Genotype child);
// The three other combinations of one paternal and one maternal allele, in the order (f1, m1), (f1, m2),
// (f2, m1), (f2, m2) without the first one matching the case's allele sum; three missing genotypes when
// the trio fails the check.
std::vector<Genotype> pseudoGenotypes3(Genotype father, Genotype mother, Genotype child);
// With exchangeable parents: untransmitted, case, untransmitted (three missing on a failed check).
std::vector<Genotype> pseudoGenotypes1Cepg(Genotype father, Genotype mother, Genotype child);
// With exchangeable parents: the three of pseudoGenotypes3, the case, the three again (seven missing
// on a failed check).
std::vector<Genotype> pseudoGenotypes3Cepg(Genotype father, Genotype mother, Genotype child);

// The genotype list of one trio for a run's pseudocontrol count and CEPG choice, one genotype per
// pseudocontrol.
std::vector<Genotype> pseudoGenotypes(std::uint32_t pseudocontrolsPerTrio, bool cepg, Genotype father, Genotype mother,
                                      Genotype child);

}  // namespace trivexa
