#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/numbering.h"

namespace trivexa {

// Field rules of the input text files.

// True exactly for the autosome codes "1" to "22": no leading zero, no prefix, no sex or
// mitochondrial chromosome.
bool isAllowedChromosome(const std::string& chromosome);

// What a map record's chromosome code is to a run. With chromosome X allowed, "X" and "23" are X and
// the pseudo-autosomal region "XY" and "25", diploid in both sexes, counts as an autosome; any other
// code that isAllowedChromosome refuses is refused.
enum class ChromosomeKind { Autosome, X, Refused };
ChromosomeKind chromosomeKind(const std::string& chromosome, bool chromosomeXAllowed);

// The family file's sex field: 1 for exactly "1" (male), 2 for exactly "2" (female), 0 otherwise.
std::int32_t sexCode(std::string_view sex);

// The family file's phenotype field: affected exactly when it is "2".
bool isAffectedCode(std::string_view phenotype);

// Reads the proband file named `probandFileName` with readProbands; an unreadable file ends the run.
void readProbandFile(const std::string& probandFileName, Numbering& numbering,
                     std::map<std::uint32_t, std::set<std::uint32_t>>& probands);
// Every record of two fields (family ID, individual ID) numbers the family and the subject key, and
// adds the subject number to its family's set in `probands`; an incomplete last record is dropped.
// False when the file cannot be read to its end (a read error or a NUL byte).
bool readProbands(std::istream& in, Numbering& numbering, std::map<std::uint32_t, std::set<std::uint32_t>>& probands);

}  // namespace trivexa
