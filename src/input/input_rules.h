#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <set>
#include <string>

#include "core/pedigree.h"

namespace trivexa {

// Field rules of the input text files.

// True exactly for the autosome codes "1" to "22": no leading zero, no prefix, no sex or
// mitochondrial chromosome.
bool isAllowedChromosome(const std::string& chromosome);

// The family file's sex field: 1 for exactly "1" (male), 2 for exactly "2" (female), 0 otherwise.
std::int32_t sexCode(const std::string& sex);

// The family file's phenotype field: affected exactly when it is "2".
bool isAffectedCode(const std::string& phenotype);

// Reads the proband file named `probandFileName` with readProbands; an unreadable file ends the run.
void readProbandFile(const std::string& probandFileName, NumberTable& pedigreeNumbers, NumberTable& subjectNumbers,
                     std::map<std::uint32_t, std::set<std::uint32_t>>& probands);
// Every record of two fields (family ID, individual ID) numbers the subject key and then the family,
// and adds the subject number to its family's set in `probands`; an incomplete last record is dropped.
void readProbands(std::istream& in, NumberTable& pedigreeNumbers, NumberTable& subjectNumbers,
                  std::map<std::uint32_t, std::set<std::uint32_t>>& probands);

}  // namespace trivexa
