#include <string>

#include "core/pedigree_data.h"
#include "core/report.h"

void Trio::writeFamilyRecords(std::uint32_t setNumber, std::int32_t pseudocontrolsPerTrio, bool cepg,
                              std::map<std::string, std::uint32_t>& subjectNumbers, std::ostream& famOut,
                              bool interactionMode) {
    const std::uint32_t count = pseudocontrolCount(pseudocontrolsPerTrio, cepg);
    const std::string sexText = std::to_string(child->sex);
    // Cases and pseudocontrols have no parents in the output; the last column is the phenotype.
    const std::string caseTail = " 0 0 " + sexText + " 2\n";
    const std::string pseudocontrolTail = " 0 0 " + sexText + " 1\n";

    std::string records = familyId + " " + child->individualId + caseTail;
    setId = setNumber;

    pseudocontrols.reserve(pseudocontrols.size() + count);
    for (std::uint32_t k = 1; k <= count; ++k) {
        std::string id = child->individualId + "-pseudo-" + toString(k);
        // Numbered by the ID text alone, so cases of different families with the same individual ID
        // share their pseudocontrols' numbers.
        const std::uint32_t number = numberFor(subjectNumbers, id);
        records += familyId;
        records += ' ';
        records += id;
        records += pseudocontrolTail;
        pseudocontrols.push_back(makeSubject(interactionMode, number, 0, 0, child->sex, false, std::move(id)));
    }
    famOut.write(records.data(), std::streamsize(records.size()));
}

void TrioList::reportCounts() const {
    // Index 1 male, 2 female, 0 any other sex code.
    std::uint32_t cases[3] = {0, 0, 0};
    std::uint32_t pseudos[3] = {0, 0, 0};
    auto sexIndex = [](std::int32_t sex) { return sex == 1 || sex == 2 ? sex : 0; };
    for (const Trio& trio : trios) {
        ++cases[sexIndex(trio.child->sex)];
        for (const auto& pseudocontrol : trio.pseudocontrols) ++pseudos[sexIndex(pseudocontrol->sex)];
    }

    auto reportGroup = [](const char* title, const std::uint32_t(&counts)[3]) {
        const std::uint32_t total = counts[0] + counts[1] + counts[2];
        report(title);
        report(total);
        reportCount("\n          Males: ", counts[1], percentage(counts[1], total));
        reportCount("\n          Females: ", counts[2], percentage(counts[2], total));
        reportCount("\n          Unknown sex: ", counts[0], percentage(counts[0], total));
        report("\n\n");
    };
    reportGroup("Number of cases: ", cases);
    reportGroup("Number of pseudocontrols: ", pseudos);
}
