#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/option_record.h"

namespace trivexa {

// Reads the options from the command line, or from the parameter file when the first argument is
// "-pf". Sets the screen flag off on "-so". An unrecognised option, an unreadable parameter file or a
// bad number in one ends the run with its message.
Options readOptions(int argc, const char* const* argv);

// Command-line numbers convert as strtol with base 10 does (leading blanks and a sign allowed, stops at
// the first non-digit, 0 without digits), stored as an unsigned 32-bit value.
std::uint32_t commandLineNumber(const std::string& text);
// Parameter-file numbers must be decimal digits only (leading zeros allowed), at most 4294967295;
// false leaves `number` unchanged.
bool parameterFileNumber(const std::string& text, std::uint32_t& number);

// The names of the options that the command line and a parameter file accept, in ascending order
// ("-pf" is no option: it is recognised only as the first argument).
std::vector<std::string> optionNames();

}  // namespace trivexa
