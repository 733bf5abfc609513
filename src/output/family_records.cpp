#include "output/family_records.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/report.h"

namespace trivexa {

namespace {
// Appends the records of `trio` to `records`. Cases and pseudocontrols have no parents in the output;
// the last column is the phenotype.
void appendFamilyRecords(const Trio& trio, std::string& records) {
    const std::string sexText = std::to_string(trio.child->sex);
    records.append(trio.familyId).append(1, ' ').append(trio.childId);
    records.append(" 0 0 ").append(sexText).append(" 2\n");
    if (trio.pseudocontrolTotal == 0) return;

    // The pseudocontrol records differ only in the number after the ID's start: that text is copied
    // from the first record, and the room of all of them is reserved before the copies, so that the
    // text copied from stays in place.
    const std::string tail = " 0 0 " + sexText + " 1\n";
    const std::size_t prefixStart = records.size();
    records.append(trio.familyId).append(1, ' ');
    appendPseudocontrolIdStart(records, trio.childId);
    const std::size_t prefixLength = records.size() - prefixStart;
    records.reserve(prefixStart + trio.pseudocontrolTotal * (prefixLength + 10 + tail.size()));
    char digits[10];
    for (std::uint32_t k = 1; k <= trio.pseudocontrolTotal; ++k) {
        if (k > 1) records.append(records.data() + prefixStart, prefixLength);
        const auto end = std::to_chars(digits, digits + sizeof digits, k).ptr;
        records.append(digits, std::size_t(end - digits)).append(tail);
    }
}
}  // namespace

void writeFamilyRecords(const Trio& trio, std::ostream& famOut) {
    std::string records;
    appendFamilyRecords(trio, records);
    famOut.write(records.data(), std::streamsize(records.size()));
}

void writeFamilyRecords(const Trios& trios, std::ostream& famOut) {
    // A million trios are millions of records: they are written a megabyte at a time.
    constexpr std::size_t kWriteBytes = std::size_t(1) << 20;
    std::string records;
    records.reserve(kWriteBytes + 4096);
    // The texts and the case of a trio stand far apart in a family file in no order: those of a trio
    // some way ahead are fetched while this one is written.
    constexpr std::size_t kAhead = 8;
    for (std::size_t t = 0; t < trios.size(); ++t) {
        if (t + kAhead < trios.size()) {
            const Trio& ahead = trios[t + kAhead];
            __builtin_prefetch(ahead.familyId.data());
            __builtin_prefetch(ahead.childId.data());
            __builtin_prefetch(ahead.child);
        }
        const Trio& trio = trios[t];
        appendFamilyRecords(trio, records);
        if (records.size() >= kWriteBytes) {
            famOut.write(records.data(), std::streamsize(records.size()));
            records.clear();
        }
    }
    famOut.write(records.data(), std::streamsize(records.size()));
}

void reportCounts(const TrioList& trioList) {
    // Index 1 male, 2 female, 0 any other sex code.
    std::uint32_t cases[3] = {0, 0, 0};
    std::uint32_t pseudos[3] = {0, 0, 0};
    auto sexIndex = [](std::int32_t sex) { return sex == 1 || sex == 2 ? sex : 0; };
    // The cases of a family file in no order stand far apart: those some way ahead are fetched.
    constexpr std::size_t kAhead = 16;
    const Trios& trios = trioList.trios;
    for (std::size_t t = 0; t < trios.size(); ++t) {
        if (t + kAhead < trios.size()) __builtin_prefetch(trios[t + kAhead].child);
        const Trio& trio = trios[t];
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
