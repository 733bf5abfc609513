#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace trivexa
