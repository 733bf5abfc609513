#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/trio.h"

namespace trivexa {

// Writes the family-file records of the case of `trio` and of its pseudocontrols.
void writeFamilyRecords(const Trio& trio, std::ostream& famOut);
// The same for every trio, in order, the records made on up to `threads` worker threads. A failed write
// stops the writing and leaves the stream failed.
void writeFamilyRecords(const Trios& trios, std::ostream& famOut, unsigned threads);

// Prints the numbers of cases and of pseudocontrols by sex.
void reportCounts(const TrioList& trioList);

}  // namespace trivexa
