#include "pedigree/pedigree_stats.h"

#include <cmath>
#include <limits>

#include "app/report.h"

void checkProband(const PedigreeMap& pedigrees, std::uint32_t probandNumber,
                  const std::map<std::string, std::uint32_t>& subjectNumbers) {
    const Subject* proband = nullptr;
    for (const auto& [number, pedigree] : pedigrees) {
        auto found = pedigree.subjects.find(probandNumber);
        if (found != pedigree.subjects.end()) {
            proband = found->second;
            break;
        }
    }
    if (proband && proband->affected && proband->fatherNumber != 0 && proband->motherNumber != 0) return;

    reportError("Warning: proband subject ");
    reportError(getSubjectName(subjectNumbers, probandNumber));
    if (!proband)
        reportError(" does not exist!\n");
    else if (!proband->affected)
        reportError(" is not affected!\n");
    else if (proband->motherNumber == 0)
        reportError(" has no mother!\n");
    else
        reportError(" has no father!\n");
}

std::string getSubjectName(const std::map<std::string, std::uint32_t>& subjectNumbers, std::uint32_t subjectNumber) {
    for (const auto& [key, number] : subjectNumbers)
        if (number == subjectNumber) return key;
    return "ID not found";
}

void reportPedigreeStats(const PedigreeMap& pedigrees) {
    const double count = double(pedigrees.size());
    double sum = 0;
    for (const auto& [number, pedigree] : pedigrees) sum += double(pedigree.subjects.size());
    const double mean = sum / count;  // not a number for no pedigrees

    // The sample standard deviation (divisor N - 1) needs two pedigrees; with fewer it is not a number
    // (for none the literal formula would give -0).
    double standardDeviation = std::numeric_limits<double>::quiet_NaN();
    if (pedigrees.size() >= 2) {
        double squares = 0;
        for (const auto& [number, pedigree] : pedigrees) {
            const double difference = double(pedigree.subjects.size()) - mean;
            squares += difference * difference;
        }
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
