#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// Texts of the run report that several tests expect.

// The refusal of a map record's chromosome code.
// `remedy`: the line that follows for a code with a remedy (kChromosomeXRemedy, chrPrefixRemedy).
inline std::string chromosomeError(const std::string& code, const std::string& remedy = "") {
    return "Trivexa is not designed for use with chromosome " + code + "!\n\nPlease remove all chromosome " + code +
           " SNPs from your input files!\n\n" + remedy;
}
inline const std::string kChromosomeXRemedy = "Chromosome X (codes X, 23; XY, 25) can be included with -chrx.\n\n";
// For an input file set named `prefix`.
inline std::string chrPrefixRemedy(const std::string& prefix) {
    return "Chromosome codes are read without a chr prefix: plink1.9 --bfile " + prefix +
           " --keep-allele-order --make-bed --out NEWPREFIX rewrites them as numbers.\n\n";
}

// The refusal of a regular .bed of another length than the map and family files describe;
// `comparison` is "longer" or "shorter".
inline std::string bedLengthError(const std::string& comparison, std::uint64_t expected, std::uint64_t found) {
    return "Error: the binary (.bed) SNP file is " + comparison + " than its map and family files describe: " +
           std::to_string(expected) + " bytes expected, " + std::to_string(found) + " found!\n";
}

// The description of the info file's four leading columns.
inline std::string infoDescription(const std::string& name) {
    return "\nInfo file: " + name +
           "\n"
           "          Column 1: family ID\n"
           "          Column 2: individual ID\n"
           "          Column 3: corresponding case ID\n"
           "          Column 4: pseudocontrol set ID\n";
}

struct SexCounts {
    std::uint32_t males = 0;
    std::uint32_t females = 0;
    std::uint32_t unknown = 0;
};

// One group of the case and pseudocontrol counts: the title with the total, then each sex with its
// count and percentage of the total ("nan" of none), and an empty line.
inline std::string sexCountLines(const std::string& title, SexCounts counts) {
    const std::uint32_t total = counts.males + counts.females + counts.unknown;
    const auto line = [total](const char* label, std::uint32_t count) {
        std::ostringstream text;
        text << "\n          " << label << count << " (";
        if (total == 0) text << "nan";
        else text << double(count) / double(total) * 100;
        text << "%)";
        return text.str();
    };
    return title + std::to_string(total) + line("Males: ", counts.males) + line("Females: ", counts.females) +
           line("Unknown sex: ", counts.unknown) + "\n\n";
}

// The case counts followed by the pseudocontrol counts.
inline std::string caseAndPseudocontrolCounts(SexCounts cases, SexCounts pseudocontrols) {
    return sexCountLines("Number of cases: ", cases) + sexCountLines("Number of pseudocontrols: ", pseudocontrols);
}
