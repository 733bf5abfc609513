#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace trivexa {

// The output convention: normal messages go to standard output while the screen flag is set and
// always to the log; errors and warnings go to standard error and the log. Pass integers as
// std::uint32_t and floating values as double (an int argument is ambiguous on purpose).

// Everything a run's output depends on besides its arguments, in one place.
struct OutputState {
    bool showOnScreen = true;
    // Unattached until main opens it: whatever is written before then is discarded.
    std::ofstream log;
    // The output files created through createOutputFile and not yet closed.
    std::vector<std::ostream*> openOutputs;
    // The last step of the error exit, after everything is flushed; by default std::exit(1). A test
    // harness may set its own, which must not return.
    void (*endRun)() = nullptr;
};
OutputState& outputState();
// Back to the state of a fresh run: screen on, no log, no open outputs, the default end.
void resetOutputState();

inline bool& showOnScreen() { return outputState().showOnScreen; }
inline std::ofstream& logStream() { return outputState().log; }

void report(const std::string& text);
void report(const char* text);
void report(std::uint32_t number);
void report(double number);

// `part` as a percentage of `total`, in double precision; 0 of 0 is not a number ("nan").
double percentage(std::uint32_t part, std::uint32_t total);
// One line of a count report: `label`, the count, " (", the percentage, "%)".
void reportCount(const char* label, std::uint32_t count, double percent);

void reportError(const std::string& text);

// The one way out after an error: every output file created through createOutputFile, and the log,
// is flushed, so that each keeps everything written to it up to the error; then the run ends with
// exit status 1.
[[noreturn]] void exitWithError();
// Reports the whole `message` through the error channel and takes the error exit.
[[noreturn]] void fail(const std::string& message);

// A floating value as the stream's default form prints it (%g, precision 6); a value that is not a
// number prints as "nan", never "-nan".
std::string formatFloat(double number);
// The decimal digits of `number`.
std::string toString(std::uint32_t number);

}  // namespace trivexa
