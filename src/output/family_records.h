#pragma once

#include <cstdint>
#include <ostream>

#include "core/options.h"
#include "core/trio.h"

namespace trivexa {

// Creates the pseudocontrols of `trio` (as many as the options ask for), sets its set number and
// writes the family-file records of its case and its pseudocontrols.
void writeFamilyRecords(Trio& trio, std::uint32_t setNumber, const Options& options, std::ostream& famOut);

// Prints the numbers of cases and of pseudocontrols by sex.
void reportCounts(const TrioList& trioList);

}  // namespace trivexa
