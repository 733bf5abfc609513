// The manual page, the README and the usage text document every option that the option table
// accepts, with the same values, so that they cannot drift apart.

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/option_reading.h"
#include "app/run_texts.h"
#include "core/report.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TRIVEXA_SOURCE_DIR;

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in.is_open()) << "cannot read " << file;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string unescapeRoff(std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Option name -> its value words, from the tagged paragraphs of the manual page's OPTIONS section:
// ".TP" followed by ".B \-name" or ".BI \-name " value words"".
std::map<std::string, std::string> manualPageOptions() {
    const std::regex item(R"re(^\.BI? (\\-[^ ]+)(?: "\s*([^"]*)")?$)re");
    std::map<std::string, std::string> options;
    bool inOptions = false;
    std::string previous;
    for (const std::string& line : readLines(kSource / "man/trivexa.1")) {
        if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
        std::smatch match;
        if (inOptions && previous == ".TP" && std::regex_match(line, match, item))
            options[unescapeRoff(match[1])] = match[2];
        previous = line;
    }
    return options;
}

// Option name -> its value words, from the rows of the README's option table: "| `-name` | values | ...".
// The option table comes first, so a later table with such rows does not count.
std::map<std::string, std::string> readmeOptions() {
    const std::regex row(R"(^\| `(-[^`]+)` \| ([^|]*?) *\|)");
    std::map<std::string, std::string> options;
    for (const std::string& line : readLines(kSource / "README.md")) {
        std::smatch match;
        if (std::regex_search(line, match, row)) options.try_emplace(match[1], match[2]);
    }
    return options;
}

// The usage text as printed.
std::string usageText() {
    testing::internal::CaptureStdout();
    trivexa::printUsage();
    return testing::internal::GetCapturedStdout();
}

// Option name -> its value words, from the usage text's option lines: "  -name values -- text", or
// "  --long, -short -- text" for an option with a second spelling (both names are listed, in order).
std::vector<std::pair<std::string, std::string>> usageOptions() {
    const std::regex line(R"(^  (-[^ ,]+)(?:, (-[^ ]+))?((?: [^ -][^ ]*)*) +-- .*$)");
    std::vector<std::pair<std::string, std::string>> options;
    std::istringstream text(usageText());
    bool inOptions = false;
    for (std::string row; std::getline(text, row);) {
        if (row == "Options:") inOptions = true;
        if (row.empty()) inOptions = false;
        std::smatch match;
        if (!inOptions || !std::regex_match(row, match, line)) continue;
        std::string values = match[3];
        if (!values.empty()) values.erase(0, 1);
        options.emplace_back(match[1], values);
        if (match[2].matched) options.emplace_back(match[2], values);
    }
    return options;
}

// Every option line of the usage text is an option, in the order that the suggestion for an
// unrecognised option follows, and every accepted option has a line; its values are the manual
// page's (which names them in full where the usage text abbreviates: "info.dat" for "filename").
TEST(OptionDocs, UsageTextListsEveryOptionInOrder) {
    std::vector<std::string> listed;
    for (const auto& [name, values] : usageOptions())
        if (name != "-h") listed.push_back(name);
    EXPECT_EQ(listed, trivexa::optionNamesInUsageOrder());

    std::vector<std::string> accepted = trivexa::optionNames();
    accepted.insert(accepted.end(), {"--help", "--version"});
    std::sort(accepted.begin(), accepted.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, accepted) << "the usage text and the option table list different options";

    // Options with values name as many value words as the manual page does; "-pro" and "-log" name
    // theirs in the description ("-- proband filename").
    const auto manual = manualPageOptions();
    const auto words = [](const std::string& text) {
        std::istringstream in(text);
        return std::distance(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
    };
    for (const auto& [name, values] : usageOptions()) {
        SCOPED_TRACE(name);
        if (!manual.contains(name) || name == "-pro" || name == "-log") continue;
        EXPECT_EQ(words(values), words(manual.at(name))) << "the usage text and the manual page differ in values";
    }
}

TEST(OptionDocs, ManualPageAndReadmeDocumentEveryAcceptedOptionWithItsValues) {
    const auto manual = manualPageOptions();
    const auto readme = readmeOptions();
    std::vector<std::string> names = trivexa::optionNames();
    ASSERT_FALSE(names.empty());
    names.push_back("-pf");  // recognised as the first argument, outside the table
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(manual.contains(name)) << "the manual page has no OPTIONS entry for " << name;
        ASSERT_TRUE(readme.contains(name)) << "the README's option table has no row for " << name;
        EXPECT_EQ(manual.at(name), readme.at(name)) << "the manual page and the README name different values";
    }
}

}  // namespace
