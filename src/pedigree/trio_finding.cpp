#include "pedigree/trio_finding.h"

#include <functional>
#include <set>
#include <string_view>
#include <vector>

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

bool findPedigreeTrios(const PedigreeData& data, const Pedigree& pedigree, const std::function<void(Trio&&)>& keep) {
    bool found = false;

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
        const ProbandLookup lookup(data.pedigrees, data.numbering, data.probands);
        for (const auto& [pedigreeNumber, probandNumbers] : data.probands)
            for (std::uint32_t probandNumber : probandNumbers) checkProband(lookup, probandNumber);
    }

    // The proband warnings were the last to look a number up. A walk of the pedigrees finds the trios,
    // noted as their pedigree and the record indices of their members, and takes the cases' individual
    // IDs from the numbering, which then goes (its texts stay); the trios are then made from the notes,
    // with those IDs. In a study of a million families the trios and the numbering thus never take
    // their memory at the same time, and the pedigrees are walked once.
    data.numbering.releaseLookups();
    struct Found {
        std::uint32_t pedigreeNumber;
        std::uint32_t father, mother, child;  // record indices
    };
    BlockArray<Found, 17> found;
    // In a family file in no order the cases' key entries stand far apart: each case's entry is fetched
    // when its trio is found, and its ID taken kAhead cases later, in the same order.
    constexpr std::size_t kAhead = 16;
    BlockArray<std::string_view, 17> caseIds;
    const auto takeId = [&](const Found& trio) {
        caseIds.push_back(
            data.numbering.individualIdOf(data.pedigrees.record(trio.child).number, trio.pedigreeNumber));
    };
    std::uint32_t pedigreesWithoutTrio = 0;
    for (const auto& entry : data.pedigrees) {
        const Pedigree& pedigree = entry.second;  // a name the trio callback can capture
        const bool any = findPedigreeTrios(data, pedigree, [&](Trio&& trio) {
            data.numbering.prefetchKey(trio.child->number);
            if (found.size() >= kAhead) takeId(found[found.size() - kAhead]);
            found.push_back({pedigree.number, trio.father->recordIndex, trio.mother->recordIndex,
                             trio.child->recordIndex});
        });
        if (!any) ++pedigreesWithoutTrio;
    }
    for (std::size_t k = found.size() > kAhead ? found.size() - kAhead : 0; k < found.size(); ++k) takeId(found[k]);
    data.numbering.releaseTables();

    // A trio is kept with its case's individual ID, its set number (its place in the list, from 1) and
    // its pseudocontrols.
    Trios& trios = data.trioList.trios;
    const std::uint32_t pseudocontrols = pseudocontrolCount(data.options);
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Found& f = found[k];
        Trio trio(data.pedigrees.find(f.pedigreeNumber)->familyId, data.pedigrees.record(f.father),
                  data.pedigrees.record(f.mother), data.pedigrees.record(f.child));
        trio.childId = caseIds[k];
        trio.setNumber = std::uint32_t(k + 1);
        addPseudocontrols(trio, pseudocontrols);
        trios.push_back(std::move(trio));
    }
    found = BlockArray<Found, 17>();

    reportPedigreeStats(data.pedigrees);

    report("Number of trios used to create pseudocontrols: ");
    report(std::uint32_t(data.trioList.trios.size()));
    report("\n");
    report("Number of pedigrees with no pseudocontrols: ");
    report(pedigreesWithoutTrio);
    report("\n\n");
    warnUnknownSexAtChromosomeX(data);
}

void warnUnknownSexAtChromosomeX(const PedigreeData& data) {
    // The output's SNPs: every SNP of the map, or the interaction pair.
    const SnpRanges& x = data.chromosomeXSnps;
    const bool outputOnX = interactionMode(data.options)
                               ? x.contains(data.interactionSnp1) || x.contains(data.interactionSnp2)
                               : !x.empty();
    if (!outputOnX) return;
    std::uint32_t unknownSex = 0;
    for (const Trio& trio : data.trioList.trios)
        if (trio.child->sex != 1 && trio.child->sex != 2) ++unknownSex;
    if (unknownSex > 0)
        reportError("Warning: " + toString(unknownSex) +
                    " cases of unknown sex have missing pseudocontrols at chromosome X SNPs!\n");
}

}  // namespace trivexa
