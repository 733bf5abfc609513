#include "app/option_reading.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>

#include "app/option_suggestion.h"
#include "app/run_texts.h"
#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/report.h"

namespace trivexa {

bool decimalNumber(const std::string& text, std::uint32_t& number) {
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

bool isOptionName(const std::string& word);

// Where option values come from: the remaining command-line arguments or the next words of the
// parameter file. A value that is missing (the source ended, or an option name stands in its place)
// ends the run, and so does a number value that is not one.
class ValueSource {
public:
    virtual ~ValueSource() = default;
    // The next value of `option`.
    std::string value(const std::string& option) {
        std::string text;
        if (!nextWord(text) || isOptionName(text)) {
            printBanner();
            fail("Missing value for " + option + "!\n\n");
        }
        return text;
    }
    // A number value of `option`: decimal digits only, at most 4294967295.
    std::uint32_t number(const std::string& option, const std::string& text) {
        std::uint32_t number = 0;
        if (!decimalNumber(text, number)) {
            printBanner();
            fail(std::string(invalidNumberLabel()) + option + ": " + text + "\n\n");
        }
        return number;
    }

private:
    virtual bool nextWord(std::string& word) = 0;
    virtual const char* invalidNumberLabel() const = 0;
};

class CommandLine : public ValueSource {
public:
    CommandLine(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
    bool nextOption(std::string& option) {
        if (next_ >= argc_) return false;
        option = argv_[next_++];
        return true;
    }

private:
    bool nextWord(std::string& word) override {
        if (next_ >= argc_) return false;
        word = argv_[next_];
        // An option name is left for the error that follows; any other word is the value.
        if (!isOptionName(word)) ++next_;
        return true;
    }
    const char* invalidNumberLabel() const override { return "Invalid number on command line for "; }

    int argc_;
    const char* const* argv_;
    int next_ = 1;
};

// The option names that a parameter file's note may hold without their dash by a slip; the names
// that are ordinary words ("log", "so", "info") are left out.
bool isDashlessOptionName(const std::string& word) {
    static const char* const names[] = {"pc1",    "pc3",      "pc15",    "cepg",    "xtrio",     "chrx",
                                        "snpnos", "snpnames", "info-fa", "info-ma", "info-fama", "info-maxsnps"};
    for (const char* name : names)
        if (word == name) return true;
    return false;
}

class ParameterFile : public ValueSource {
public:
    ParameterFile(std::istream& in, std::vector<std::string>* dashlessNotes)
        : words_(in), dashlessNotes_(dashlessNotes) {}
    // Skips every word until one of at least two characters that begins with "-"; the skipped words
    // that are option names without their dash are kept for the warning.
    bool nextOption(std::string& option) {
        while (words_.next(option)) {
            if (option.size() >= 2 && option[0] == '-') return true;
            if (dashlessNotes_ && isDashlessOptionName(option)) dashlessNotes_->push_back(option);
        }
        return false;
    }

private:
    bool nextWord(std::string& word) override { return words_.next(word); }
    const char* invalidNumberLabel() const override { return "Invalid number in parameter file for "; }

    FieldReader words_;
    std::vector<std::string>* dashlessNotes_;
};

using OptionAction = std::function<void(Options&, ValueSource&, const std::string& option)>;

const std::map<std::string, OptionAction>& optionTable() {
    auto text = [](std::string Options::*field) {
        return [field](Options& o, ValueSource& source, const std::string& option) { o.*field = source.value(option); };
    };
    auto count = [](PseudocontrolsPerTrio n) {
        return [n](Options& o, ValueSource&, const std::string&) { o.pseudocontrolsPerTrio = n; };
    };
    auto info = [](bool father, bool mother) {
        return [father, mother](Options& o, ValueSource& source, const std::string& option) {
            o.infoFileName = source.value(option);
            if (father) o.infoFather = true;
            if (mother) o.infoMother = true;
        };
    };
    static const std::map<std::string, OptionAction> table{
        {"-i", text(&Options::inputFileName)},
        {"-o", text(&Options::outputFileName)},
        {"-log", text(&Options::logFileName)},
        {"-pro", text(&Options::probandFileName)},
        // Both values must be there before either is read as a number.
        {"-snpnos",
         [](Options& o, ValueSource& source, const std::string& option) {
             const std::string first = source.value(option);
             const std::string second = source.value(option);
             o.snpNumber1 = source.number(option, first);
             o.snpNumber2 = source.number(option, second);
         }},
        {"-snpnames",
         [](Options& o, ValueSource& source, const std::string& option) {
             o.snpName1 = source.value(option);
             o.snpName2 = source.value(option);
         }},
        // The screen goes off the moment "-so" is read, not after the whole reading: the banner of a
        // later slip is then already silent (the run-control tests pin this).
        {"-so", [](Options&, ValueSource&, const std::string&) { showOnScreen() = false; }},
        {"-pc1", count(PseudocontrolsPerTrio::One)},
        {"-pc3", count(PseudocontrolsPerTrio::Three)},
        {"-pc15", count(PseudocontrolsPerTrio::Fifteen)},
        {"-cepg", [](Options& o, ValueSource&, const std::string&) { o.cepg = true; }},
        {"-xtrio", [](Options& o, ValueSource&, const std::string&) { o.allowExtraTrios = true; }},
        {"-chrx", [](Options& o, ValueSource&, const std::string&) { o.allowChromosomeX = true; }},
        {"-info", info(false, false)},
        {"-info-fa", info(true, false)},
        {"-info-ma", info(false, true)},
        {"-info-fama", info(true, true)},
        {"-info-maxsnps",
         [](Options& o, ValueSource& source, const std::string& option) {
             o.infoMaxSnps = source.number(option, source.value(option));
         }},
        {"-threads",
         [](Options& o, ValueSource& source, const std::string& option) {
             // Read the same strict way in both sources: a count of threads has no sensible default.
             // More workers than there are slots for chunks would only wait.
             const std::string value = source.value(option);
             std::uint32_t threads = 0;
             if (!decimalNumber(value, threads) || threads < 1 || threads > kMostThreads) {
                 printBanner();
                 fail("Invalid value for " + option + ": " + value +
                      " (the number of threads must be a whole number from 1 to " + toString(kMostThreads) + ")\n\n");
             }
             o.threads = threads;
         }},
    };
    return table;
}

bool isOptionName(const std::string& word) { return word == "-pf" || optionTable().count(word) != 0; }

[[noreturn]] void unrecognised(const char* label, const std::string& option) {
    printBanner();
    fail(label + option + "\n\n" + optionSuggestion(option));
}

[[noreturn]] void unexpected(const std::string& argument) {
    printBanner();
    fail("Unexpected command line argument: " + argument + "\n\n");
}

}  // namespace

std::vector<std::string> optionNames() {
    std::vector<std::string> names;
    for (const auto& entry : optionTable()) names.push_back(entry.first);
    return names;
}

const std::vector<std::string>& optionNamesInUsageOrder() {
    static const std::vector<std::string> names{
        "-i",     "-o",    "-pc1",     "-pc3",     "-pc15",      "-snpnos",       "-snpnames",
        "-cepg",  "-info", "-info-fa", "-info-ma", "-info-fama", "-info-maxsnps", "-pro",
        "-xtrio", "-chrx", "-log",     "-so",      "-threads",   "--help",        "--version"};
    return names;
}

Options readOptions(int argc, const char* const* argv, std::vector<std::string>* dashlessNotes) {
    Options options;
    const auto& table = optionTable();
    std::string option;
    if (argc >= 2 && std::string(argv[1]) == "-pf") {
        options.parameterFileMode = true;
        if (argc >= 3) options.parameterFileName = argv[2];
        if (argc >= 4) unexpected(argv[3]);
        // A directory opens but holds no text; a NUL byte would cut names that the overwrite check
        // compares uncut; a file that cannot be read to its end holds options that were never read.
        // None is a parameter file. The file is read whole first, so that none of its options counts
        // before that is known.
        std::ifstream file;
        std::string content;
        const bool opened = openInputFile(file, options.parameterFileName);
        if (opened) {
            char chunk[1 << 14];
            while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
                content.append(chunk, std::size_t(file.gcount()));
        }
        if (!opened || file.bad() || content.find('\0') != std::string::npos) {
            printBanner();
            fail("Cannot read parameter file: " + options.parameterFileName + "!\n");
        }
        std::istringstream text(content);
        ParameterFile words(text, dashlessNotes);
        while (words.nextOption(option)) {
            auto found = table.find(option);
            if (found == table.end()) unrecognised("Unrecognised option: ", option);
            found->second(options, words, option);
        }
    } else {
        // Every argument is an option or a value: a stray word (an empty one, a note, an option typed
        // with a dash that is not "-") ends the run instead of the reading.
        CommandLine arguments(argc, argv);
        while (arguments.nextOption(option)) {
            auto found = table.find(option);
            if (found != table.end()) found->second(options, arguments, option);
            else if (!option.empty() && option[0] == '-') unrecognised("Unrecognised command line switch: ", option);
            else unexpected(option);
        }
    }
    return options;
}

}  // namespace trivexa
