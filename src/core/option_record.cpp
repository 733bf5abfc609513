/*
 * Picks the thread count from the first source that yields a nonzero one.
 */
#include "core/option_record.h"

#include <sched.h>

#include <thread>

namespace trivexa {

std::uint32_t workerThreads(const Options& options) {
    if (options.threads != 0) return options.threads;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) return std::uint32_t(CPU_COUNT(&cpus));
    // Reached if the mask cannot be read, as when the kernel's outgrows cpu_set_t; this count may
    // be 0 when unknown.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

}  // namespace trivexa
