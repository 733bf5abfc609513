#include "generate/one_snp_rules.h"

#include <algorithm>

namespace trivexa {

Genotype untransmittedGenotype(Genotype father, Genotype mother, Genotype child) {
    if (!passesTrioCheck(father, mother, child)) return kMissingGenotype;
    std::vector<bool> alleles{father.first, father.second, mother.first, mother.second};
    // The check guarantees that both of the case's alleles are found.
    alleles.erase(std::find(alleles.begin(), alleles.end(), child.first));
    alleles.erase(std::find(alleles.begin(), alleles.end(), child.second));
    return Genotype{std::min(alleles[0], alleles[1]), std::max(alleles[0], alleles[1])};
}

std::vector<Genotype> pseudoGenotypes3(Genotype father, Genotype mother, Genotype child) {
    if (!passesTrioCheck(father, mother, child)) return std::vector<Genotype>(3, kMissingGenotype);
    const bool combinations[4][2] = {
        {father.first, mother.first},
        {father.first, mother.second},
        {father.second, mother.first},
        {father.second, mother.second},
    };
    std::vector<Genotype> list;
    bool skipped = false;
    for (const auto& [paternal, maternal] : combinations) {
        if (!skipped && int(paternal) + int(maternal) == child.alleleSum()) {
            skipped = true;  // the case's own combination; a later one with the same sum stays
            continue;
        }
        list.push_back(Genotype{std::min(paternal, maternal), std::max(paternal, maternal)});
    }
    return list;
}

std::vector<Genotype> pseudoGenotypes1Cepg(Genotype father, Genotype mother, Genotype child) {
    if (!passesTrioCheck(father, mother, child)) return std::vector<Genotype>(3, kMissingGenotype);
    const Genotype untransmitted = untransmittedGenotype(father, mother, child);
    return {untransmitted, child, untransmitted};
}

std::vector<Genotype> pseudoGenotypes3Cepg(Genotype father, Genotype mother, Genotype child) {
    if (!passesTrioCheck(father, mother, child)) return std::vector<Genotype>(7, kMissingGenotype);
    std::vector<Genotype> list = pseudoGenotypes3(father, mother, child);
    list.push_back(child);
    list.insert(list.end(), list.begin(), list.begin() + 3);
    return list;
}

std::vector<Genotype> pseudoGenotypes(std::uint32_t pseudocontrolsPerTrio, bool cepg, Genotype father, Genotype mother,
                                      Genotype child) {
    if (pseudocontrolsPerTrio == 1)
        return cepg ? pseudoGenotypes1Cepg(father, mother, child)
                    : std::vector<Genotype>{untransmittedGenotype(father, mother, child)};
    return cepg ? pseudoGenotypes3Cepg(father, mother, child) : pseudoGenotypes3(father, mother, child);
}

}  // namespace trivexa
