#include "core/pedigree_data.h"
#include "core/report.h"
#include "core/trio.h"
#include "pedigree/pedigree_stats.h"

namespace trivexa {

std::optional<Trio> Pedigree::makeTrio(Subject& candidate) const {
    if (!candidate.affected || candidate.usedAsCase || candidate.fatherNumber == 0 || candidate.motherNumber == 0)
        return std::nullopt;
    auto father = subjects.find(candidate.fatherNumber);
    auto mother = subjects.find(candidate.motherNumber);
    if (father == subjects.end() || mother == subjects.end()) return std::nullopt;
    return Trio(familyId, *father->second, *mother->second, candidate);
}

bool PedigreeData::findPedigreeTrios(const Pedigree& pedigree) {
    bool found = false;
    // A trio is kept with its set number (its place in the list, from 1) and its pseudocontrols.
    const auto keep = [this](Trio&& trio) {
        trio.setId = std::uint32_t(trioList.trios.size() + 1);
        addPseudocontrols(trio, pseudocontrolCount(options), interactionMode(options));
        trioList.trios.push_back(std::move(trio));
    };

    auto listed = probands.find(pedigree.number);
    if (listed != probands.end()) {
        for (std::uint32_t probandNumber : listed->second) {
            Subject& proband = pedigree.getSubject(probandNumber);
            if (auto trio = pedigree.makeTrio(proband)) {
                keep(std::move(*trio));
                found = true;
                if (options.allowExtraTrios) proband.usedAsCase = true;
            }
        }
        // Without extra trios a family with probands takes its cases from them alone.
        if (!options.allowExtraTrios) return found;
    }

    // The first eligible subject in subject-number order, or with extra trios every eligible one.
    // Marking a case as used changes no other subject's eligibility, so one walk on from each case finds
    // the same trios, in the same order, as restarting the walk from the lowest number each time.
    for (const auto& [number, subject] : pedigree.subjects) {
        auto trio = pedigree.makeTrio(*subject);
        if (!trio) continue;
        keep(std::move(*trio));
        found = true;
        if (!options.allowExtraTrios) break;
        subject->usedAsCase = true;
    }
    return found;
}

void PedigreeData::findTrios() {
    if (!probands.empty()) {
        const ProbandLookup lookup(pedigrees, subjectNumbers);
        for (const auto& [pedigreeNumber, probandNumbers] : probands)
            for (std::uint32_t probandNumber : probandNumbers) checkProband(lookup, probandNumber);
    }

    std::uint32_t pedigreesWithoutTrio = 0;
    for (const auto& [number, pedigree] : pedigrees)
        if (!findPedigreeTrios(pedigree)) ++pedigreesWithoutTrio;

    reportPedigreeStats(pedigrees);

    report("Number of trios used to create pseudocontrols: ");
    report(std::uint32_t(trioList.trios.size()));
    report("\n");
    report("Number of pedigrees with no pseudocontrols: ");
    report(pedigreesWithoutTrio);
    report("\n\n");
}

}  // namespace trivexa
