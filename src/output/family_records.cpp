#include "output/family_records.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report.h"
#include "output/ordered_writer.h"

namespace trivexa {

namespace {
void appendText(TextBuffer& text, std::string_view part) { text.insert(text.end(), part.begin(), part.end()); }

// Appends the records of `trio` to `records`; `prefix` is the caller's room for the start of its
// pseudocontrols' records. Cases and pseudocontrols have no parents in the output; the last column is
// the phenotype.
void appendFamilyRecords(const Trio& trio, TextBuffer& records, std::string& prefix) {
    const std::string sexText = std::to_string(trio.child->sex);
    appendText(records, trio.familyId);
    records.push_back(' ');
    appendText(records, trio.childId);
    appendText(records, " 0 0 ");
    appendText(records, sexText);
    appendText(records, " 2\n");
    if (trio.pseudocontrolTotal == 0) return;

    // The pseudocontrol records differ only in the number after the ID's start.
    prefix.assign(trio.familyId).append(1, ' ');
    appendPseudocontrolIdStart(prefix, trio.childId);
    const std::string tail = " 0 0 " + sexText + " 1\n";
    char digits[10];
    for (std::uint32_t k = 1; k <= trio.pseudocontrolTotal; ++k) {
        appendText(records, prefix);
        const auto end = std::to_chars(digits, digits + sizeof digits, k).ptr;
        records.insert(records.end(), digits, end);
        appendText(records, tail);
    }
}
}  // namespace

void writeFamilyRecords(const Trio& trio, std::ostream& famOut) {
    TextBuffer records;
    std::string prefix;
    appendFamilyRecords(trio, records, prefix);
    famOut.write(records.data(), std::streamsize(records.size()));
}

void writeFamilyRecords(const Trios& trios, std::ostream& famOut, unsigned threads) {
    // A million trios are millions of records: workers make groups of about a megabyte of them, which
    // are written in trio order.
    constexpr std::size_t kGroupBytes = std::size_t(1) << 20;
    constexpr std::size_t kLineBytes = 64;  // a generous guess of a record's length
    const std::uint32_t mostPseudocontrols = trivexa::mostPseudocontrols(trios);
    const std::size_t triosPerGroup = std::max<std::size_t>(1, kGroupBytes / ((1 + mostPseudocontrols) * kLineBytes));

    OrderedWriter writer;
    writer.groups = (trios.size() + triosPerGroup - 1) / triosPerGroup;
    writer.threads = threads;
    writer.slotBytes = kGroupBytes + 4096;
    writer.newMaker = [&]() -> std::function<void(std::size_t, TextBuffer&)> {
        return [&trios, triosPerGroup, prefix = std::string()](std::size_t group, TextBuffer& records) mutable {
            const std::size_t first = group * triosPerGroup;
            const std::size_t end = std::min(trios.size(), first + triosPerGroup);
            // The texts and the case of a trio stand far apart in a family file in no order: those of a
            // trio some way ahead are fetched while this one is written.
            constexpr std::size_t kAhead = 8;
            for (std::size_t t = first; t < end; ++t) {
                if (t + kAhead < end) {
                    const Trio& ahead = trios[t + kAhead];
                    __builtin_prefetch(ahead.familyId.data());
                    __builtin_prefetch(ahead.childId.data());
                    __builtin_prefetch(ahead.child);
                }
                appendFamilyRecords(trios[t], records, prefix);
            }
        };
    };
    writer.run(famOut);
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
