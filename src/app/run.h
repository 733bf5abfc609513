#pragma once

namespace trivexa {

// What becomes of the run's tables after a complete run.
enum class Tables {
    // Released, as a harness that runs the tool many times in one process needs.
    Released,
    // Kept to the end of the process, which is about to end: releasing millions of records one by one
    // would only cost time. They stay reachable, so a leak checker does not count them.
    KeptToExit,
};

// The run sequence: options, log, checks, banner and echo, the three stages, the run time. Gives 0
// after a complete run; every error ends the run through the error exit.
int runTool(int argc, const char* const* argv, Tables tables = Tables::Released);

}  // namespace trivexa
