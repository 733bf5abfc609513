/*
 * Words the two messages that end a run on a bad genotype file; both functions are declared
 * noreturn, so fail() must not return.
 */
#include "core/bed_errors.h"

#include <string>

#include "core/report.h"

namespace trivexa {

void failBedRead() { fail("Error: something is up with reading the binary (.bed) SNP file!\n"); }

void failBedLength(std::uint64_t expected, std::uint64_t found) {
    // The sizes must differ: equal ones would read as shorter.
    fail(std::string("Error: the binary (.bed) SNP file is ") + (found > expected ? "longer" : "shorter") +
         " than its map and family files describe: " + std::to_string(expected) + " bytes expected, " +
         std::to_string(found) + " found!\n");
}

}  // namespace trivexa
