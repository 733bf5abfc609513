#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "core/numbering.h"
#include "core/pedigree.h"

namespace trivexa {

// The proband file of stage 1: one record of a family ID and an individual ID per proband.

// Reads the proband file named `probandFileName` with readProbands; an unreadable file ends the run.
void readProbandFile(const std::string& probandFileName, Numbering& numbering,
                     ProbandTable& probands);
// Every record of two fields (family ID, individual ID) numbers the family and the subject key, and
// adds the subject number to its family's set in `probands`; an incomplete last record is dropped.
// False when the file cannot be read to its end (a read error or a NUL byte).
bool readProbands(std::istream& in, Numbering& numbering, ProbandTable& probands);

}  // namespace trivexa
