#include "pedigree/trio_finding.h"

#include <set>

#include "core/pedigree_data.h"
#include "core/report.h"
#include "core/trio.h"
#include "pedigree/pedigree_stats.h"

namespace trivexa {

std::optional<Trio> makeTrio(const Pedigree& pedigree, Subject& candidate) {
    if (!candidate.affected || candidate.fatherNumber == 0 || candidate.motherNumber == 0) return std::nullopt;
    auto father = pedigree.subjects.find(candidate.fatherNumber);
    auto mother = pedigree.subjects.find(candidate.motherNumber);
    if (father == pedigree.subjects.end() || mother == pedigree.subjects.end()) return std::nullopt;
    return Trio(pedigree.familyId, *father->second, *mother->second, candidate);
}

bool findPedigreeTrios(PedigreeData& data, const Pedigree& pedigree) {
    bool found = false;
    // A trio is kept with its set number (its place in the list, from 1) and its pseudocontrols.
    const auto keep = [&data](Trio&& trio) {
        trio.setId = std::uint32_t(data.trioList.trios.size() + 1);
        addPseudocontrols(trio, pseudocontrolCount(data.options));
        data.trioList.trios.push_back(std::move(trio));
    };

    // With extra trios, the probands already taken as cases; the walk below skips them.
    std::set<const Subject*> probandCases;
    auto listed = data.probands.find(pedigree.number);
    if (listed != data.probands.end()) {
        for (std::uint32_t probandNumber : listed->second) {
            Subject& proband = pedigree.getSubject(probandNumber);
            if (auto trio = makeTrio(pedigree, proband)) {
                keep(std::move(*trio));
                found = true;
                probandCases.insert(&proband);
            }
        }
        // Without extra trios a family with probands takes its cases from them alone.
        if (!data.options.allowExtraTrios) return found;
    }

    // The first eligible subject in subject-number order, or with extra trios every eligible one.
    // Taking a case changes no other subject's eligibility, so one walk on from each case finds the same
    // trios, in the same order, as restarting the walk from the lowest number each time.
    for (const auto& [number, subject] : pedigree.subjects) {
        if (probandCases.count(subject) != 0) continue;
        auto trio = makeTrio(pedigree, *subject);
        if (!trio) continue;
        keep(std::move(*trio));
        found = true;
        if (!data.options.allowExtraTrios) break;
    }
    return found;
}

void findTrios(PedigreeData& data) {
    if (!data.probands.empty()) {
        const ProbandLookup lookup(data.pedigrees, data.subjectNumbers);
        for (const auto& [pedigreeNumber, probandNumbers] : data.probands)
            for (std::uint32_t probandNumber : probandNumbers) checkProband(lookup, probandNumber);
    }

    // The numbering tables have served their purpose (the proband warnings were the last to name a
    // subject); the trios and their pseudocontrols take their memory.
    data.subjectNumbers = NumberTable();
    data.pedigreeNumbers = NumberTable();

    // Every case is an affected subject, and none is the case of two trios.
    std::size_t affected = 0;
    for (const Subject* subject : data.subjectList) affected += subject->affected ? 1 : 0;
    data.trioList.trios.reserve(affected);

    std::uint32_t pedigreesWithoutTrio = 0;
    for (const auto& [number, pedigree] : data.pedigrees)
        if (!findPedigreeTrios(data, pedigree)) ++pedigreesWithoutTrio;

    reportPedigreeStats(data.pedigrees);

    report("Number of trios used to create pseudocontrols: ");
    report(std::uint32_t(data.trioList.trios.size()));
    report("\n");
    report("Number of pedigrees with no pseudocontrols: ");
    report(pedigreesWithoutTrio);
    report("\n\n");
}

}  // namespace trivexa
