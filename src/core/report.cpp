#include "core/report.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace trivexa {

OutputState& outputState() {
    static OutputState state;
    return state;
}

void resetOutputState() {
    OutputState& state = outputState();
    state.showOnScreen = true;
    if (state.log.is_open()) state.log.close();
    state.log.clear();
    state.openOutputs.clear();
    state.endRun = nullptr;
}

void exitWithError() {
    OutputState& state = outputState();
    for (std::ostream* out : state.openOutputs) out->flush();
    state.log.flush();
    std::cout.flush();
    std::cerr.flush();
    if (state.endRun) state.endRun();
    std::exit(1);
}

void fail(const std::string& message) {
    reportError(message);
    exitWithError();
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
bool endsMessage(const std::string& text) { return !text.empty() && text.back() == '\n'; }
}  // namespace

void report(const std::string& text) {
    const bool end = endsMessage(text);
    if (showOnScreen()) {
        std::cout << text;
        if (end) std::cout.flush();
    }
    logStream() << text;
    if (end) logStream().flush();
}
void report(const char* text) { report(std::string(text)); }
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

void reportError(const std::string& text) {
    std::cerr << text;
    logStream() << text;
    if (endsMessage(text)) logStream().flush();
}

}  // namespace trivexa
