/*
 * Checks a run's probands and prints figures on pedigree sizes. A ProbandLookup is built first,
 * and checkProband then asks it about one proband at a time, sending at most one warning with the
 * name getSubjectName gives. reportPedigreeStats needs no lookup and reads the pedigrees alone.
 */
#include "pedigree/pedigree_stats.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/report.h"

namespace trivexa {

// Keeps pointers to the subjects and a reference to `numbering`, so both must outlive the lookup;
// `probands` is read only here.
ProbandLookup::ProbandLookup(const PedigreeMap& pedigrees, const Numbering& numbering,
                             const ProbandTable& probands)
    : numbering_(numbering) {
    // A mark per subject number tells the probands' numbers in the walk.
    std::vector<bool> isProband(numbering.subjectCount() + 1, false);
    // A number above the subject count gets no mark: with 5 subjects the marks run from 0 to 5, so
    // proband 9 is passed over and subject(9) gives nullptr.
    for (const auto& [pedigreeNumber, probandNumbers] : probands)
        for (const std::uint32_t number : probandNumbers)
            if (number < isProband.size()) isProband[number] = true;
    // try_emplace keeps the first entry: the lowest pedigree number.
    for (const auto& [number, pedigree] : pedigrees)
        for (const auto& [subjectNumber, subject] : pedigree.subjects)
            if (isProband[subjectNumber]) subjects_.try_emplace(subjectNumber, subject);
}

const Subject* ProbandLookup::subject(std::uint32_t subjectNumber) const {
    auto found = subjects_.find(subjectNumber);
    return found == subjects_.end() ? nullptr : found->second;
}

void checkProband(const ProbandLookup& lookup, std::uint32_t probandNumber) {
    const Subject* proband = lookup.subject(probandNumber);
    // Parent number 0 means none recorded. Whether the pedigree holds the parents is left to
    // makeTrio.
    if (proband && proband->affected && proband->fatherNumber != 0 && proband->motherNumber != 0) return;

    // The null test comes first because the others dereference. One problem is named: a proband
    // with neither parent "has no mother".
    const char* problem = !proband                     ? " does not exist!\n"
                          : !proband->affected         ? " is not affected!\n"
                          : proband->motherNumber == 0 ? " has no mother!\n"
                                                       : " has no father!\n";
    reportError("Warning: proband subject " + getSubjectName(lookup, probandNumber) + problem);
}

// Asks the numbering, not the pedigrees, so a proband that no pedigree holds can still be named.
std::string getSubjectName(const ProbandLookup& lookup, std::uint32_t subjectNumber) {
    const std::optional<std::string> key = lookup.key(subjectNumber);
    return key ? *key : "ID not found";
}

void reportPedigreeStats(const PedigreeMap& pedigrees) {
    const double count = double(pedigrees.size());
    double sum = 0;
    pedigrees.forEachPedigreeSize([&sum](std::size_t size) { sum += double(size); });
    const double mean = sum / count;  // not a number for no pedigrees

    // The sample standard deviation (divisor N - 1) needs two pedigrees; with fewer it is not a number
    // (for none the literal formula would give -0).
    double standardDeviation = std::numeric_limits<double>::quiet_NaN();
    if (pedigrees.size() >= 2) {
        double squares = 0;
        pedigrees.forEachPedigreeSize([&squares, mean](std::size_t size) {
            const double difference = double(size) - mean;
            squares += difference * difference;
        });
        // Sizes 3 and 5: mean 4, squares 1 + 1 = 2, divisor 1, result about 1.41.
        standardDeviation = std::sqrt(squares / (count - 1));
    }

    report("Number of pedigrees: ");
    report(count);
    report("\n");
    report("Mean pedigree size: ");
    report(mean);
    report("\n");
    report("Standard deviation of pedigree size: ");
    report(standardDeviation);
    report("\n\n");
}

}  // namespace trivexa
