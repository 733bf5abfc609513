#pragma once

namespace trivexa {

// The run sequence: options, log, checks, banner and echo, the three stages, the run time. Gives 0
// after a complete run; every error ends the run through the error exit.
int runTool(int argc, const char* const* argv);

}  // namespace trivexa
