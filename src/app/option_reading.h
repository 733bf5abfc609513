#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/option_record.h"

namespace trivexa {

// Reads the options from the command line, or from the parameter file when the first argument is
// "-pf". Sets the screen flag off on "-so". An unrecognised option, a stray word on the command line,
// a missing value, a bad number and an unreadable parameter file end the run with their messages; an
// unrecognised option's message is followed by the suggestion of app/option_suggestion.h.
// `dashlessNotes`, when given, receives the words of the parameter file that were read as notes
// although they are option names without their dash ("pc3" for "-pc3"), in file order; the run warns
// about them once the banner is printed.
Options readOptions(int argc, const char* const* argv, std::vector<std::string>* dashlessNotes = nullptr);

// Numbers in both sources must be decimal digits only (leading zeros allowed), at most 4294967295;
// false leaves `number` unchanged.
bool decimalNumber(const std::string& text, std::uint32_t& number);

// The names of the options that the command line and a parameter file accept, in ascending order
// ("-pf" is no option: it is recognised only as the first argument).
std::vector<std::string> optionNames();

// Every option that the usage text lists, in its order: the names of optionNames(), then "--help" and
// "--version".
const std::vector<std::string>& optionNamesInUsageOrder();

}  // namespace trivexa
