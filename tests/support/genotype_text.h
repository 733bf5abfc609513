#pragma once

#include "core/bed_format.h"

namespace trivexa {

// The one way tests write genotypes as text: each genotype as the digit of its 2-bit .bed code,
// '0' homozygous allele 1, '1' missing, '2' heterozygous, '3' homozygous allele 2.
inline Genotype genotypeOfDigit(char digit) { return genotypeFromCode(unsigned(digit - '0') & 3u); }
inline char digitOf(Genotype genotype) { return char('0' + codeOf(genotype)); }

}  // namespace trivexa
