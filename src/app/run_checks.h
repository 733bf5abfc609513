#pragma once

#include "app/option_reading.h"

namespace trivexa {

// Ends the run when an output would overwrite an input or two outputs are one file. Runs before the
// log is opened, so nothing is created or truncated first.
void checkNoOverwrite(const Options& options);

// Prints the parameter echo.
void echoParameters(const Options& options);

// The checks of the option combination; a failing one ends the run with its message.
void checkOptionCombination(const Options& options);

}  // namespace trivexa
