/*
 * Draws a throttled progress line with the average speed and an estimate of the time left. The
 * constructor fixes whether anything is shown; update then draws at most once per interval, and
 * startPhase restarts the count and clock for further work.
 */
#include "generate/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/report.h"

namespace trivexa {
namespace {
// The first line appears only when a run takes longer than this; then it is redrawn as often.
constexpr std::chrono::milliseconds kInterval{250};

std::string duration(double seconds) {
    // Rounding comes before the unit is chosen, so 59.6 seconds gives "1m 00s", not "60s".
    const auto s = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%lluh %02llum", s / 3600, s / 60 % 60);
    else if (s >= 60) std::snprintf(text, sizeof text, "%llum %02llus", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%llus", s);
    return text;
}
}  // namespace

ProgressLine::ProgressLine(std::uint64_t total, Units units)
    : shown_(showOnScreen() && isatty(STDERR_FILENO) == 1), total_(total), units_(units), start_(Clock::now()),
      nextDraw_(start_ + kInterval) {}

void ProgressLine::startPhase(std::uint64_t total, Units units) {
    total_ = total;
    units_ = units;
    // nextDraw_ is kept, so only the rate starts afresh, not the wait before drawing.
    start_ = Clock::now();
}

void ProgressLine::update(std::uint64_t done) {
    if (!shown_ || total_ == 0) return;
    const Clock::time_point now = Clock::now();
    if (now < nextDraw_) return;
    // Counted from now, so a late call is not followed by a burst of redraws.
    nextDraw_ = now + kInterval;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Averaged over the phase: 500 of 2000 after 10 s gives 50 per second and 30s left. A zero
    // rate shows "?" and avoids a division by zero.
    const double rate = elapsed > 0 ? double(done) / elapsed : 0;
    char text[160];
    std::snprintf(text, sizeof text, "%s%s %llu of %llu (%.0f%%), %.0f %s/s, %s left", units_.prefix, units_.one,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                  100.0 * double(done) / double(total_), rate, units_.many,
                  rate > 0 ? duration(double(total_ - done) / rate).c_str() : "?");
    drawProgressLine(text);
}

void ProgressLine::erase() {
    if (shown_) eraseProgressLine();
}

}  // namespace trivexa
