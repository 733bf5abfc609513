// The manual page and the README document every option that the option table accepts, with the
// same values, so that the three cannot drift apart.

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/option_reading.h"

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
