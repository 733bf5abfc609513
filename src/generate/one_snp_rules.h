#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/genotype.h"
#include "core/option_record.h"

namespace trivexa {

// The genotype rules of single-SNP pseudocontrols. They work on genotype values only and have no side
// effects; the per-SNP tables of generate/genotype_tables.h are built from them, and the interaction
// rule (generate/two_snp_rules.h) takes its checks and combinations from here.

// How a trio's alleles pass on at a SNP. On an autosome (and in the pseudo-autosomal region of X and
// Y) the case has one allele from each parent. On chromosome X a son has his mother's X alone (his
// father gives him a Y) and his genotype is stored homozygous; a daughter has her father's one X and
// one of her mother's. A case of unknown sex gets no pseudocontrols at an X SNP.
enum class Inheritance { Autosomal, XSon, XDaughter, XUnknownSex };

// The rule of a trio at a SNP: autosomal unless the SNP is on chromosome X, where the case's sex code
// (1 male, 2 female, any other unknown) chooses.
constexpr Inheritance inheritanceOf(bool chromosomeX, std::int32_t caseSex) {
    if (!chromosomeX) return Inheritance::Autosomal;
    return caseSex == 1 ? Inheritance::XSon : caseSex == 2 ? Inheritance::XDaughter : Inheritance::XUnknownSex;
}

// The trio check. Autosomal: no genotype is missing, and the case has one allele from each parent (its
// first from the father and its second from the mother, or the other way round). X, daughter: the same
// with a homozygous father (a male's X genotype). X, son: none missing, father and son homozygous, and
// the son's allele one of his mother's. X, unknown sex: never.
bool passesTrioCheck(Genotype father, Genotype mother, Genotype child, Inheritance rule = Inheritance::Autosomal);

// The four combinations of one paternal and one maternal allele, (f1, m1), (f1, m2), (f2, m1), (f2, m2),
// each as a genotype with its alleles in ascending order. For a son at an X SNP the father's allele plays
// no part: they are (m1, m1), (m2, m2), (m1, m1), (m2, m2).
std::array<Genotype, 4> alleleCombinations(Genotype father, Genotype mother, Inheritance rule = Inheritance::Autosomal);

// The genotype of the two parental alleles the case did not receive (for a son at an X SNP, his
// mother's other allele twice); missing when the trio fails the check.
Genotype untransmittedGenotype(Genotype father, Genotype mother, Genotype child,
                               Inheritance rule = Inheritance::Autosomal);
// The allele combinations without the first one whose allele sum is the case's; three missing genotypes
// when the trio fails the check.
std::vector<Genotype> pseudoGenotypes3(Genotype father, Genotype mother, Genotype child,
                                       Inheritance rule = Inheritance::Autosomal);
// With exchangeable parents: untransmitted, case, untransmitted (three missing on a failed check).
std::vector<Genotype> pseudoGenotypes1Cepg(Genotype father, Genotype mother, Genotype child,
                                           Inheritance rule = Inheritance::Autosomal);
// With exchangeable parents: the three of pseudoGenotypes3, the case, the three again (seven missing
// on a failed check).
std::vector<Genotype> pseudoGenotypes3Cepg(Genotype father, Genotype mother, Genotype child,
                                           Inheritance rule = Inheritance::Autosomal);

// The genotype list of one trio for a single-SNP run's pseudocontrol count (1 or 3) and CEPG choice,
// one genotype per pseudocontrol; std::invalid_argument for the interaction count, 15.
std::vector<Genotype> pseudoGenotypes(PseudocontrolsPerTrio perTrio, bool cepg, Genotype father, Genotype mother,
                                      Genotype child, Inheritance rule = Inheritance::Autosomal);

}  // namespace trivexa
