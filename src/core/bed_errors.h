#pragma once

#include <cstdint>

namespace trivexa {

// The ends of a run whose genotype (.bed) input does not hold what its map and family files describe.

// A read of the .bed that failed, or that met its end while a block still needed bytes.
[[noreturn]] void failBedRead();
// A .bed of `found` bytes where its map and family files describe `expected`.
[[noreturn]] void failBedLength(std::uint64_t expected, std::uint64_t found);

}  // namespace trivexa
