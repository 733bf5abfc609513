#pragma once

#include <string>

namespace trivexa {

// The fixed texts of the run control, printed through the output convention.

// The banner that every run prints first.
void printBanner();
// The banner, then the usage text.
void printUsage();
// The name and version alone: "Trivexa v1.11\n".
void printVersion();
// "1 hour, 1 minute and 1 second" and the like for a number of whole seconds.
std::string runTimeText(double seconds);

}  // namespace trivexa
