#include "app/option_suggestion.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "app/option_reading.h"

namespace trivexa {

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool oneEditApart(const std::string& a, const std::string& b) {
    if (a.size() == b.size()) {
        std::size_t first = 0;
        while (first < a.size() && a[first] == b[first]) ++first;
        if (first == a.size()) return false;  // the same word
        // One character changed, or it and its right neighbour swapped.
        if (a.compare(first + 1, std::string::npos, b, first + 1) == 0) return true;
        return first + 1 < a.size() && a[first] == b[first + 1] && a[first + 1] == b[first] &&
               a.compare(first + 2, std::string::npos, b, first + 2) == 0;
    }
    const std::string& longer = a.size() > b.size() ? a : b;
    const std::string& shorter = a.size() > b.size() ? b : a;
    if (longer.size() != shorter.size() + 1) return false;
    // The longer word less the first character where the two differ is the shorter one.
    std::size_t first = 0;
    while (first < shorter.size() && longer[first] == shorter[first]) ++first;
    return longer.compare(first + 1, std::string::npos, shorter, first) == 0;
}

std::string optionSuggestion(const std::string& word) {
    const std::vector<std::string> options = optionNamesInUsageOrder();
    // An option spelled exactly as the word (--help among other arguments) is no correction of it.
    const std::function<bool(const std::string&)> rules[] = {
        [&](const std::string& option) { return option != word && equalIgnoringCase(word, option); },
        [&](const std::string& option) {
            return word.size() > 1 && word[0] == '-' && word.compare(1, std::string::npos, option) == 0;
        },
        [&](const std::string& option) { return option.size() >= 4 && oneEditApart(word, option); },
    };
    for (const auto& close : rules)
        for (const std::string& option : options)
            if (close(option)) return "Did you mean " + option + "?\n\n";
    return "trivexa --help lists the options.\n\n";
}

}  // namespace trivexa
