/*
 * Prints the fixed texts of the tool and words the run time. The print functions send their text
 * through report(). printUsage() prints the banner itself, so its callers must not print one
 * first; the run sequence prints its own banner only after the paths that end in the usage text.
 * runTimeText() prints nothing and returns its text for the caller to report.
 */
#include "app/run_texts.h"

#include <cstdint>

#include "core/report.h"

namespace trivexa {

namespace {
// The banner and --version both take the version from here, so they cannot differ.
const char* const kVersion = "v1.11";
}  // namespace

void printBanner() {
    report("\nTrivexa: pseudocontrols from pedigree data ");
    report(kVersion);
    report("\n");
    report("--------------------------------------------------\n");
    report("Copyright (C) 2026 the Trivexa authors, released under the MIT License\n");
    report("Trivexa Project, tools for family-based genetic association studies\n\n");
}

void printVersion() {
    report("Trivexa ");
    report(kVersion);
    report("\n");
}

// The options stand in the order of optionNamesInUsageOrder(), which also decides which suggestion
// wins for a mistyped option. A new option needs a line here, a name in that list and an entry in
// optionTable().
void printUsage() {
    printBanner();
    report("Usage:\n\t trivexa [options] -i inputFile -o outputFile\n");
    report(" or trivexa -pf parameterfile\n\n");
    report("Options:\n");
    report("  -i filename         -- input filename\n");
    report("  -o filename         -- output filename\n");
    report("  -pc1                -- one pseudocontrol per trio\n");
    report("  -pc3                -- three pseudocontrols per trio\n");
    report("  -pc15               -- 15 pseudocontrols per trio (2 SNP interaction only)\n");
    report("  -snpnos snp1 snp2   -- SNP numbers of pair to create 15 pseudocontrols per trio\n");
    report("  -snpnames snp1 snp2 -- as above using SNP names\n");
    report("  -cepg               -- use CEPG giving 3, 7 and 31 pseudos for -pc1, 3 and 15\n");
    report("  -info info.dat      -- output info file\n");
    report("  -info-fa info.dat   -- output info file with father+child genotypes\n");
    report("  -info-ma info.dat   -- output info file with mother+child genotypes\n");
    report("  -info-fama info.dat -- output info file with father+mother+child genotypes\n");
    report("  -info-maxsnps n     -- max number of SNPs allowed in info file (default=20)\n");
    report("  -pro                -- proband filename\n");
    report("  -xtrio              -- allow extra trios\n");
    report("  -chrx               -- allow chromosome X (X, 23; XY, 25 as autosomal)\n");
    report("  -log                -- log filename\n");
    report("  -so                 -- suppress output to screen\n");
    report("  -threads n          -- number of worker threads (default: the CPUs the process may use)\n");
    report("  --help, -h          -- show this text\n");
    report("  --version           -- show the version\n\n");
    report("Default options:\n");
    report("  -pc1\n\n");
}

namespace {
std::string unit(std::uint32_t count, const char* singular, const char* plural) {
    return count == 1 ? std::string("1 ") + singular : toString(count) + " " + plural;
}
}  // namespace

// Splits the seconds into days, hours, minutes and seconds and names only the parts that are not
// zero: 90061 gives "1 day, 1 hour, 1 minute and 1 second".
std::string runTimeText(double s) {
    // A wall clock set back during the run gives a negative difference: report it as no time.
    if (!(s > 0)) s = 0;
    // The casts drop the fraction, and each whole part is taken off before the next division, so
    // hours stay below 24 and minutes below 60.
    const auto days = std::uint32_t(s / 86400);
    s -= days * 86400.0;
    const auto hours = std::uint32_t(s / 3600);
    s -= hours * 3600.0;
    const auto minutes = std::uint32_t(s / 60);
    const auto seconds = std::uint32_t(s - minutes * 60.0);

    std::string text;
    if (days != 0) text += unit(days, "day", "days");
    if (hours != 0) {
        // The word "and" belongs before the last part only, so the separator depends on whether a
        // smaller part follows: 93600 gives "1 day and 2 hours".
        if (days != 0) text += (minutes != 0 || seconds != 0) ? ", " : " and ";
        text += unit(hours, "hour", "hours");
    }
    if (minutes != 0) {
        if (!text.empty()) text += seconds != 0 ? ", " : " and ";
        text += unit(minutes, "minute", "minutes");
    }
    if (seconds != 0) {
        if (!text.empty()) text += " and ";
        text += unit(seconds, "second", "seconds");
    }
    // Reached with no text when all four parts are zero, as for a run that starts and ends within
    // the same clock second.
    if (text.empty()) text = "less than one second";
    return text;
}

}  // namespace trivexa
