#pragma once

#include <string>
#include <vector>

#include "app/option_reading.h"

namespace trivexa {

// Ends the run when an output would overwrite an input or two outputs are one file. Runs before the
// log is opened, so nothing is created or truncated first.
void checkNoOverwrite(const Options& options);

// Warns, through the error channel, about each word of the parameter file that was read as a note
// although it is an option name without its dash.
void warnDashlessNotes(const std::vector<std::string>& dashlessNotes);

// Ends the run when "-snpnos" asks for an interaction with a first SNP number 0: SNP numbers start
// at 1. (A second number 0 asks for no interaction.)
void checkSnpNumbers(const Options& options);

// Prints the parameter echo.
void echoParameters(const Options& options);

// The checks of the option combination; a failing one ends the run with its message.
void checkOptionCombination(const Options& options);

}  // namespace trivexa
