#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pedigree/pedigree.h"

// Warns (through the error channel) about a proband that cannot be the case of a trio: one that no
// pedigree holds, one not affected, one without a mother or without a father. Prints nothing for a
// usable proband.
void checkProband(const PedigreeMap& pedigrees, std::uint32_t probandNumber,
                  const std::map<std::string, std::uint32_t>& subjectNumbers);

// The key text (family ID-individual ID) recorded under `subjectNumber`, the first in key order;
// "ID not found" when no key has that number.
std::string getSubjectName(const std::map<std::string, std::uint32_t>& subjectNumbers, std::uint32_t subjectNumber);

// Prints the number of pedigrees and the mean and sample standard deviation of their sizes.
void reportPedigreeStats(const PedigreeMap& pedigrees);
