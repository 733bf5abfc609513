/*
 * Works out the genotypes of one trio's pseudocontrols at one SNP. pseudoGenotypes picks the
 * routine by count and CEPG choice, and each routine runs passesTrioCheck before it uses an
 * allele, answering a failed check with missing genotypes. The one-pseudocontrol rule takes the
 * case's alleles out of the parents' four; the three-pseudocontrol rule drops one of the four
 * parental combinations instead. No state is kept between calls.
 */
#include "generate/one_snp_rules.h"

#include <algorithm>
#include <stdexcept>

namespace trivexa {

namespace {
bool isHomozygous(Genotype genotype) { return genotype.first == genotype.second; }

// Both of the case's alleles, one from each parent.
bool mendelianConsistent(Genotype father, Genotype mother, Genotype child) {
    auto fromFather = [&](bool allele) { return allele == father.first || allele == father.second; };
    auto fromMother = [&](bool allele) { return allele == mother.first || allele == mother.second; };
    // Both pairings are tried because the case's alleles do not say which parent they came from:
    // with father 1/1, mother 0/0 and case 0/1, only the second pairing fits.
    return (fromFather(child.first) && fromMother(child.second)) ||
           (fromFather(child.second) && fromMother(child.first));
}

// Puts 0 before 1, so that 1/0 and 0/1 give the same genotype.
Genotype ordered(bool a, bool b) { return Genotype{std::min(a, b), std::max(a, b)}; }
}  // namespace

bool passesTrioCheck(Genotype father, Genotype mother, Genotype child, Inheritance rule) {
    if (father.isMissing() || mother.isMissing() || child.isMissing()) return false;
    switch (rule) {
    case Inheritance::Autosomal: return mendelianConsistent(father, mother, child);
    case Inheritance::XDaughter: return isHomozygous(father) && mendelianConsistent(father, mother, child);
    case Inheritance::XSon:
        // With the son known to be homozygous, his first allele stands for both.
        return isHomozygous(father) && isHomozygous(child) &&
               (child.first == mother.first || child.first == mother.second);
    case Inheritance::XUnknownSex: return false;
    }
    return false;
}

std::array<Genotype, 4> alleleCombinations(Genotype father, Genotype mother, Inheritance rule) {
    // Each maternal allele appears twice to keep four entries, so that pseudoGenotypes3 still has
    // three left after dropping one: mother 0/1 and son 0/0 leave 1/1, 0/0, 1/1.
    if (rule == Inheritance::XSon)
        return {ordered(mother.first, mother.first), ordered(mother.second, mother.second),
                ordered(mother.first, mother.first), ordered(mother.second, mother.second)};
    return {ordered(father.first, mother.first), ordered(father.first, mother.second),
            ordered(father.second, mother.first), ordered(father.second, mother.second)};
}

Genotype untransmittedGenotype(Genotype father, Genotype mother, Genotype child, Inheritance rule) {
    if (!passesTrioCheck(father, mother, child, rule)) return kMissingGenotype;
    if (rule == Inheritance::XSon) {
        // The check guarantees that the son's allele is one of his mother's.
        const bool left = child.first == mother.first ? mother.second : mother.first;
        return Genotype{left, left};
    }
    // Alleles are removed by value, whichever parent they came from, since only the remaining pair
    // matters. With both parents and the case 0/1, the list 0,1,0,1 becomes 1,0,1 and then 0,1.
    std::vector<bool> alleles{father.first, father.second, mother.first, mother.second};
    // The check guarantees that both of the case's alleles are found.
    alleles.erase(std::find(alleles.begin(), alleles.end(), child.first));
    alleles.erase(std::find(alleles.begin(), alleles.end(), child.second));
    return ordered(alleles[0], alleles[1]);
}

std::vector<Genotype> pseudoGenotypes3(Genotype father, Genotype mother, Genotype child, Inheritance rule) {
    if (!passesTrioCheck(father, mother, child, rule)) return std::vector<Genotype>(3, kMissingGenotype);
    std::vector<Genotype> list;
    bool skipped = false;
    for (const Genotype combination : alleleCombinations(father, mother, rule)) {
        // A passed check means that some combination matches, so exactly one is dropped and three
        // remain. Two 0/1 parents give 0/0, 0/1, 0/1, 1/1; a 0/1 case drops only the first 0/1.
        if (!skipped && combination.alleleSum() == child.alleleSum()) {
            skipped = true;  // the case's own combination; a later one with the same sum stays
            continue;
        }
        list.push_back(combination);
    }
    return list;
}

std::vector<Genotype> pseudoGenotypes1Cepg(Genotype father, Genotype mother, Genotype child, Inheritance rule) {
    // Checked here although untransmittedGenotype checks too: otherwise a failing trio would keep
    // the case's genotype between two missing ones.
    if (!passesTrioCheck(father, mother, child, rule)) return std::vector<Genotype>(3, kMissingGenotype);
    const Genotype untransmitted = untransmittedGenotype(father, mother, child, rule);
    return {untransmitted, child, untransmitted};
}

std::vector<Genotype> pseudoGenotypes3Cepg(Genotype father, Genotype mother, Genotype child, Inheritance rule) {
    if (!passesTrioCheck(father, mother, child, rule)) return std::vector<Genotype>(7, kMissingGenotype);
    std::vector<Genotype> list = pseudoGenotypes3(father, mother, child, rule);
    list.push_back(child);
    list.insert(list.end(), list.begin(), list.begin() + 3);
    return list;
}

std::vector<Genotype> pseudoGenotypes(PseudocontrolsPerTrio perTrio, bool cepg, Genotype father, Genotype mother,
                                      Genotype child, Inheritance rule) {
    switch (perTrio) {
    case PseudocontrolsPerTrio::One:
        return cepg ? pseudoGenotypes1Cepg(father, mother, child, rule)
                    : std::vector<Genotype>{untransmittedGenotype(father, mother, child, rule)};
    case PseudocontrolsPerTrio::Three:
        return cepg ? pseudoGenotypes3Cepg(father, mother, child, rule) : pseudoGenotypes3(father, mother, child, rule);
    case PseudocontrolsPerTrio::Fifteen:
        // The interaction rule's count (generate/two_snp_rules.h); the option check refuses it for a
        // single-SNP run before any table is built.
        throw std::invalid_argument("no single-SNP rule for 15 pseudocontrols per trio");
    }
    outsideClosedSet();
}

}  // namespace trivexa
