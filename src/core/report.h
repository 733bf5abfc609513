#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace trivexa {

// The output convention: normal messages go to standard output while the screen flag is set and
// always to the log; errors and warnings go to standard error and the log. Pass integers as
// std::uint32_t and floating values as double (an int argument is ambiguous on purpose).
//
// The thread that waits for an interrupting signal (app/signals.h) reports too, so every write to the
// screen, the error stream and the log holds the output lock; only the main thread reports otherwise,
// a few hundred times a run, so the lock is never contended on the way of the data.

// Everything a run's output depends on besides its arguments, in one place.
struct OutputState {
    bool showOnScreen = true;
    // Unattached until the run opens it: whatever is written before then is discarded.
    std::ofstream log;
    // The output files written directly (devices, named pipes) and not yet closed; the error exit
    // flushes them. Files written under a temporary name are removed instead (core/output_file.h).
    std::vector<std::ostream*> openOutputs;
    // The last step of the error exit, after everything is flushed; by default std::exit(1). A test
    // harness may set its own, which must not return.
    void (*endRun)() = nullptr;
    // Set when the run has begun to end, completely or through the error exit: a signal that comes
    // later changes nothing.
    bool ending = false;
    // Characters of the progress line on the error stream, 0 while none is shown.
    std::size_t progressWidth = 0;
};
// The state lives as long as the process, so that a signal at its very end still finds it.
OutputState& outputState();
// Back to the state of a fresh run: screen on, no log, no open outputs, the default end.
void resetOutputState();

inline bool& showOnScreen() { return outputState().showOnScreen; }
inline std::ofstream& logStream() { return outputState().log; }

// Held while writing to the screen, the error stream or the log.
std::unique_lock<std::mutex> lockOutput();

// Opens the log, replacing a file of that name; false when it cannot be created.
bool openLog(const std::string& name);
// Closes the log at the end of a complete run; false when a write to it failed. From here on the run
// is ending.
bool closeLog();

void report(const std::string& text);
void report(const char* text);
void report(std::uint32_t number);
void report(double number);

// `part` as a percentage of `total`, in double precision; 0 of 0 is not a number ("nan").
double percentage(std::uint32_t part, std::uint32_t total);
// One line of a count report: `label`, the count, " (", the percentage, "%)".
void reportCount(const char* label, std::uint32_t count, double percent);

// The progress line of a long stage (generate/progress.h), drawn in place on the error stream: an
// error or warning erases it before it is written, so that the message starts on a line of its own.
void drawProgressLine(const std::string& line);
// Removes the progress line, if one is shown, so that whatever is written next starts at the
// beginning of an empty line.
void eraseProgressLine();

void reportError(const std::string& text);
// The same without making a string, for a message that must get out when memory has run out.
void reportError(const char* text);

// The one way out after an error: the temporary output files are removed, every output file written
// directly and the log are flushed, so that each keeps everything written to it up to the error; then
// the run ends with exit status 1.
[[noreturn]] void exitWithError();
// Reports the whole `message` through the error channel and takes the error exit.
[[noreturn]] void fail(const std::string& message);
[[noreturn]] void fail(const char* message);

// The end of a run interrupted by `signal`, on the thread that waited for it: removes the temporary
// output files, after waiting for a commit of the outputs under way (core/output_file.h), reports
// "\nRun interrupted by signal N!\n" through the error channel, or "\nRun interrupted by signal N
// after its outputs were complete!\n" when the commit gave every output its final name, and flushes
// the log. Nothing is written or created after it: the output lock and the registry of temporary
// files stay held until the process ends. False, with nothing done, when the run had already begun to
// end.
bool reportInterruption(int signal);

// A floating value as the stream's default form prints it (%g, precision 6); a value that is not a
// number prints as "nan", never "-nan".
std::string formatFloat(double number);
// The decimal digits of `number`.
std::string toString(std::uint32_t number);

}  // namespace trivexa
