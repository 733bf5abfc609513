#include "core/report.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "core/output_file.h"

namespace trivexa {

namespace {
std::mutex& outputMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
}  // namespace

OutputState& outputState() {
    static auto* state = new OutputState;
    return *state;
}

std::unique_lock<std::mutex> lockOutput() { return std::unique_lock(outputMutex()); }

void resetOutputState() {
    const auto lock = lockOutput();
    OutputState& state = outputState();
    state.showOnScreen = true;
    if (state.log.is_open()) state.log.close();
    state.log.clear();
    state.openOutputs.clear();
    state.endRun = nullptr;
    state.ending = false;
    state.progressWidth = 0;
}

bool openLog(const std::string& name) {
    const auto lock = lockOutput();
    outputState().log.open(name, std::ios::out | std::ios::trunc);
    return outputState().log.is_open();
}

bool closeLog() {
    const auto lock = lockOutput();
    OutputState& state = outputState();
    state.ending = true;
    if (!state.log.is_open()) return true;
    state.log.flush();
    const bool written = !state.log.fail();
    state.log.close();
    return written && !state.log.fail();
}

void exitWithError() {
    OutputState& state = outputState();
    {
        const auto lock = lockOutput();
        state.ending = true;
        removeTemporaryFiles();
        for (std::ostream* out : state.openOutputs) out->flush();
        state.log.flush();
        std::cout.flush();
        std::cerr.flush();
    }
    if (state.endRun) state.endRun();
    std::exit(1);
}

void fail(const std::string& message) {
    reportError(message);
    exitWithError();
}

void fail(const char* message) {
    reportError(message);
    exitWithError();
}

bool reportInterruption(int signal) {
    // The main thread holds the lock only while it writes; a screen that blocks (a pipe nobody reads)
    // must not keep the run from ending, so after a while the message goes to the error stream alone.
    std::unique_lock lock(outputMutex(), std::defer_lock);
    for (int tries = 0; tries < 200 && !lock.try_lock(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (lock.owns_lock()) {
        if (outputState().ending) return false;
        outputState().ending = true;
    }
    // Waits for a commit of the outputs under way: once its first rename is done, the set is completed.
    const bool complete = removeTemporaryFilesForGood();
    char message[96];
    std::snprintf(message, sizeof message, complete ? "\nRun interrupted by signal %d after its outputs were complete!\n"
                                                    : "\nRun interrupted by signal %d!\n",
                  signal);
    if (lock.owns_lock()) {
        OutputState& state = outputState();
        std::cerr << message;
        std::cerr.flush();
        state.log << message;
        state.log.flush();
        lock.release();
    } else if (::write(STDERR_FILENO, message, std::strlen(message)) < 0) {
        // Nothing more can be done about an error stream that cannot be written.
    }
    return true;
}

std::string formatFloat(double number) {
    if (std::isnan(number)) return "nan";
    std::ostringstream text;
    text << number;
    return text.str();
}

std::string toString(std::uint32_t number) { return std::to_string(number); }

namespace {
// A message is written piece by piece; the piece that ends a line ends the message. Both destinations
// are flushed there, so that a run that is killed leaves a log and a screen that show how far it got.
bool endsMessage(const char* text, std::size_t size) { return size > 0 && text[size - 1] == '\n'; }

void writeNormal(const char* text, std::size_t size) {
    const bool end = endsMessage(text, size);
    const auto lock = lockOutput();
    OutputState& state = outputState();
    if (state.showOnScreen) {
        std::cout.write(text, std::streamsize(size));
        if (end) std::cout.flush();
    }
    state.log.write(text, std::streamsize(size));
    if (end) state.log.flush();
}

// Blanks out the progress line; the caller holds the output lock.
void eraseProgress(OutputState& state) {
    if (state.progressWidth == 0) return;
    std::cerr << '\r' << std::string(state.progressWidth, ' ') << '\r' << std::flush;
    state.progressWidth = 0;
}

void writeError(const char* text, std::size_t size) {
    const auto lock = lockOutput();
    OutputState& state = outputState();
    eraseProgress(state);
    std::cerr.write(text, std::streamsize(size));
    state.log.write(text, std::streamsize(size));
    if (endsMessage(text, size)) state.log.flush();
}
}  // namespace

void report(const std::string& text) { writeNormal(text.data(), text.size()); }
void report(const char* text) { writeNormal(text, std::strlen(text)); }
void report(std::uint32_t number) { report(toString(number)); }
void report(double number) { report(formatFloat(number)); }

double percentage(std::uint32_t part, std::uint32_t total) { return double(part) / double(total) * 100; }

void reportCount(const char* label, std::uint32_t count, double percent) {
    report(label);
    report(count);
    report(" (");
    report(percent);
    report("%)");
}

void drawProgressLine(const std::string& line) {
    const auto lock = lockOutput();
    OutputState& state = outputState();
    // A shorter line covers the end of the longer one before it.
    const std::size_t cover = state.progressWidth > line.size() ? state.progressWidth - line.size() : 0;
    std::cerr << '\r' << line << std::string(cover, ' ') << std::flush;
    state.progressWidth = line.size();
}

void eraseProgressLine() {
    const auto lock = lockOutput();
    eraseProgress(outputState());
}

void reportError(const std::string& text) { writeError(text.data(), text.size()); }
void reportError(const char* text) { writeError(text, std::strlen(text)); }

}  // namespace trivexa
