#pragma once

// One subject's genotype at one SNP: the two bits of the 2-bit .bed code, `first` the low bit and
// `second` the high bit (the code table is written out in generate/bed_format.h).
//
//   first  second  meaning
//   false  false   homozygous for allele 1 (the .bim line's fifth field)
//   true   false   missing
//   false  true    heterozygous
//   true   true    homozygous for allele 2 (the .bim line's sixth field)
//
// In a present genotype each flag is one allele (false = allele 1, true = allele 2), so the number of
// true flags is the number of copies of allele 2.
struct Genotype {
    bool first = true;
    bool second = false;

    bool isMissing() const { return first && !second; }
    int alleleSum() const { return int(first) + int(second); }
    bool operator==(const Genotype&) const = default;
};

inline constexpr Genotype kMissingGenotype{true, false};
