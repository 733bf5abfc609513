#pragma once

#include <string>

namespace trivexa {

// The line that follows the message of an unrecognised option: "Did you mean OPTION?\n\n" when one
// option is close to the word, else "trivexa --help lists the options.\n\n". Close, tried in this
// order over the options in usage order, the first hit winning: the same word in another letter case;
// the word without one of its leading dashes; one edit (a character inserted, removed or changed, or
// two neighbours swapped) away from an option of four or more characters.
std::string optionSuggestion(const std::string& word);

// True when `a` becomes `b` by exactly one such edit.
bool oneEditApart(const std::string& a, const std::string& b);

}  // namespace trivexa
