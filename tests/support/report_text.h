#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// Texts of the run report that several tests expect.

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
