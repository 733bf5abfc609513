#include "generate/one_snp_rules.h"

#include <algorithm>

#include "core/output_files.h"
#include "core/report.h"
#include "generate/bed_writer.h"
#include "core/trio.h"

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

std::vector<Genotype> pseudoGenotypes(std::int32_t pseudocontrolsPerTrio, bool cepg, Genotype father, Genotype mother,
                                      Genotype child) {
    if (pseudocontrolsPerTrio == 1)
        return cepg ? pseudoGenotypes1Cepg(father, mother, child)
                    : std::vector<Genotype>{untransmittedGenotype(father, mother, child)};
    return cepg ? pseudoGenotypes3Cepg(father, mother, child) : pseudoGenotypes3(father, mother, child);
}

void failedToCreatePseudocontrol(const Trio& trio) {
    reportError("Failed to create pseudocontrol for subjects ");
    reportError(trio.father->individualId);
    reportError(", ");
    reportError(trio.mother->individualId);
    reportError(" and ");
    reportError(trio.child->individualId);
    reportError("!\n");
    exitWithError();
}

void Trio::makePseudocontrolsOneSnp(std::int32_t pseudocontrolsPerTrio, bool cepg, std::ostream& bedOut,
                                    int& bedOutBits, int& bedOutByte) {
    const Genotype fatherGenotype = father->getGenotype(1);
    const Genotype motherGenotype = mother->getGenotype(1);
    const Genotype childGenotype = child->getGenotype(1);
    appendGenotype(childGenotype, bedOutByte, bedOutBits, bedOut);

    const std::vector<Genotype> list =
        pseudoGenotypes(pseudocontrolsPerTrio, cepg, fatherGenotype, motherGenotype, childGenotype);
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (k >= pseudocontrols.size()) failedToCreatePseudocontrol(*this);
        pseudocontrols[k]->setGenotype(list[k].first, list[k].second, 1);
        appendGenotype(list[k], bedOutByte, bedOutBits, bedOut);
    }
}
