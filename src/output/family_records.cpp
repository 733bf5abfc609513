#include "output/family_records.h"

#include <string>

#include "core/report.h"

namespace trivexa {

void writeFamilyRecords(const Trio& trio, std::ostream& famOut) {
    const std::string sexText = std::to_string(trio.child->sex);
    // Cases and pseudocontrols have no parents in the output; the last column is the phenotype.
    // Built in one text: a million trios are millions of records.
    std::string records;
    records.append(trio.familyId).append(1, ' ').append(trio.child->individualId);
    records.append(" 0 0 ").append(sexText).append(" 2\n");
    for (std::uint32_t k = 1; k <= trio.pseudocontrolTotal; ++k) {
        records.append(trio.familyId).append(1, ' ');
        appendPseudocontrolId(records, *trio.child, k);
        records.append(" 0 0 ").append(sexText).append(" 1\n");
    }
    famOut.write(records.data(), std::streamsize(records.size()));
}

void reportCounts(const TrioList& trioList) {
    // Index 1 male, 2 female, 0 any other sex code.
    std::uint32_t cases[3] = {0, 0, 0};
    std::uint32_t pseudos[3] = {0, 0, 0};
    auto sexIndex = [](std::int32_t sex) { return sex == 1 || sex == 2 ? sex : 0; };
    for (const Trio& trio : trioList.trios) {
        ++cases[sexIndex(trio.child->sex)];
        pseudos[sexIndex(trio.child->sex)] += trio.pseudocontrolTotal;  // a pseudocontrol has its case's sex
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

}  // namespace trivexa
