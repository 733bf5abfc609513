#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace trivexa {

// The progress line of a long SNP loop: SNPs done of the total, percent, SNPs per second and time left,
// redrawn in place on standard error a few times a second and erased at the end. It is drawn only when
// standard error is a terminal and screen output is on, and it never goes to the log, so no output of
// a run depends on it. The output convention (core/report.h) draws it, and erases it before an error.
class ProgressLine {
public:
    // What is counted: "SNP" and "SNPs" of the SNP loop, or another phase of the same stage.
    struct Units {
        const char* prefix;  // before the count, e.g. "Info file: "
        const char* one;
        const char* many;
    };
    static constexpr Units kSnps{"", "SNP", "SNPs"};

    explicit ProgressLine(std::uint64_t total, Units units = kSnps);
    ~ProgressLine() { erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(std::uint64_t done);
    // Goes on with a new phase of `total` items: the line counts them from 0, in place of the last one,
    // and appears as soon as the whole stage has taken long enough.
    void startPhase(std::uint64_t total, Units units);
    // Removes the line, so that whatever is written next starts at the beginning of an empty line.
    void erase();

private:
    using Clock = std::chrono::steady_clock;
    bool shown_;
    std::uint64_t total_;
    Units units_;
    Clock::time_point start_;
    Clock::time_point nextDraw_;
};

}  // namespace trivexa
