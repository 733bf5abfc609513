#include "app/option_reading.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>

#include "app/run_texts.h"
#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/output_files.h"
#include "core/report.h"

namespace trivexa {

std::uint32_t commandLineNumber(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool parameterFileNumber(const std::string& text, std::uint32_t& number) {
    // from_chars takes digits only (no sign, no blanks) and refuses a value out of range; the whole
    // text must be read.
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return false;
    number = value;
    return true;
}

namespace {

// Where option values come from: the remaining command-line arguments or the next words of the
// parameter file. A value that is missing because the source ended leaves its variable unchanged.
class ValueSource {
public:
    virtual ~ValueSource() = default;
    virtual bool nextValue(std::string& value) = 0;
    // Converts an option's number value; `option` names it in the parameter file's error.
    virtual std::uint32_t toNumber(const std::string& option, const std::string& text) = 0;
};

class CommandLine : public ValueSource {
public:
    CommandLine(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
    bool nextOption(std::string& option) {
        if (next_ >= argc_ || argv_[next_][0] != '-') return false;
        option = argv_[next_++];
        return true;
    }
    bool nextValue(std::string& value) override {
        if (next_ >= argc_) return false;
        value = argv_[next_++];
        return true;
    }
    std::uint32_t toNumber(const std::string&, const std::string& text) override { return commandLineNumber(text); }

private:
    int argc_;
    const char* const* argv_;
    int next_ = 1;
};

class ParameterFile : public ValueSource {
public:
    explicit ParameterFile(std::istream& in) : words_(in) {}
    // Skips every word until one of at least two characters that begins with "-".
    bool nextOption(std::string& option) {
        while (words_.next(option))
            if (option.size() >= 2 && option[0] == '-') return true;
        return false;
    }
    bool nextValue(std::string& value) override { return words_.next(value); }
    std::uint32_t toNumber(const std::string& option, const std::string& text) override {
        std::uint32_t number = 0;
        if (!parameterFileNumber(text, number)) {
            printBanner();
            fail("Invalid number in parameter file for " + option + ": " + text + "\n\n");
        }
        return number;
    }

private:
    FieldReader words_;
};

using OptionAction = std::function<void(Options&, ValueSource&, const std::string& option)>;

const std::map<std::string, OptionAction>& optionTable() {
    auto text = [](std::string Options::*field) {
        return [field](Options& o, ValueSource& source, const std::string&) {
            std::string value;
            if (source.nextValue(value)) o.*field = value;
        };
    };
    auto number = [](std::uint32_t Options::*field) {
        return [field](Options& o, ValueSource& source, const std::string& option) {
            std::string value;
            if (source.nextValue(value)) o.*field = source.toNumber(option, value);
        };
    };
    auto count = [](std::uint32_t n) {
        return [n](Options& o, ValueSource&, const std::string&) { o.pseudocontrolsPerTrio = n; };
    };
    auto info = [](bool father, bool mother) {
        return [father, mother](Options& o, ValueSource& source, const std::string&) {
            if (father) o.infoFather = true;
            if (mother) o.infoMother = true;
            std::string value;
            if (source.nextValue(value)) o.infoFileName = value;
        };
    };
    static const std::map<std::string, OptionAction> table{
        {"-i", text(&Options::inputFileName)},
        {"-o", text(&Options::outputFileName)},
        {"-log", text(&Options::logFileName)},
        {"-pro", text(&Options::probandFileName)},
        {"-snpnos",
         [first = number(&Options::snpNumber1), second = number(&Options::snpNumber2)](Options& o, ValueSource& source,
                                                                                       const std::string& option) {
             first(o, source, option);
             second(o, source, option);
         }},
        {"-snpnames",
         [first = text(&Options::snpName1), second = text(&Options::snpName2)](Options& o, ValueSource& source,
                                                                               const std::string& option) {
             first(o, source, option);
             second(o, source, option);
         }},
        {"-so", [](Options&, ValueSource&, const std::string&) { showOnScreen() = false; }},
        {"-pc1", count(1)},
        {"-pc3", count(3)},
        {"-pc15", count(15)},
        {"-cepg", [](Options& o, ValueSource&, const std::string&) { o.cepg = true; }},
        {"-xtrio", [](Options& o, ValueSource&, const std::string&) { o.allowExtraTrios = true; }},
        {"-info", info(false, false)},
        {"-info-fa", info(true, false)},
        {"-info-ma", info(false, true)},
        {"-info-fama", info(true, true)},
        {"-info-maxsnps", number(&Options::infoMaxSnps)},
        {"-threads",
         [](Options& o, ValueSource& source, const std::string& option) {
             // Read the same strict way in both sources: a count of threads has no sensible default.
             // More workers than there are slots for chunks would only wait.
             std::string value;
             if (!source.nextValue(value)) return;
             std::uint32_t threads = 0;
             if (!parameterFileNumber(value, threads) || threads < 1 || threads > kMostThreads) {
                 printBanner();
                 fail("Invalid value for " + option + ": " + value +
                      " (the number of threads must be a whole number from 1 to " + toString(kMostThreads) +
                      ")\n\n");
             }
             o.threads = threads;
         }},
    };
    return table;
}

[[noreturn]] void unrecognised(const char* label, const std::string& option) {
    printBanner();
    fail(label + option + "\n\n");
}

}  // namespace

std::vector<std::string> optionNames() {
    std::vector<std::string> names;
    for (const auto& entry : optionTable()) names.push_back(entry.first);
    return names;
}

Options readOptions(int argc, const char* const* argv) {
    Options options;
    const auto& table = optionTable();
    std::string option;
    if (argc >= 2 && std::string(argv[1]) == "-pf") {
        options.parameterFileMode = true;
        if (argc >= 3) options.parameterFileName = argv[2];
        // A directory opens but holds no text; a NUL byte would cut names that the overwrite check
        // compares uncut. Neither is a parameter file.
        std::ifstream file;
        std::ostringstream content;
        const bool opened = openInputFile(file, options.parameterFileName);
        if (opened) content << file.rdbuf();
        if (!opened || content.str().find('\0') != std::string::npos) {
            printBanner();
            fail("Cannot read parameter file: " + options.parameterFileName + "!\n");
        }
        std::istringstream text(content.str());
        ParameterFile words(text);
        while (words.nextOption(option)) {
            auto found = table.find(option);
            if (found == table.end()) unrecognised("Unrecognised option: ", option);
            found->second(options, words, option);
        }
    } else {
        CommandLine arguments(argc, argv);
        while (arguments.nextOption(option)) {
            auto found = table.find(option);
            if (found == table.end()) unrecognised("Unrecognised command line switch: ", option);
            found->second(options, arguments, option);
        }
    }
    return options;
}

}  // namespace trivexa
