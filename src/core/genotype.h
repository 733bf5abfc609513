#pragma once

namespace trivexa {

// One subject's genotype at one SNP: the two bits of its 2-bit .bed code, `first` the low bit and
// `second` the high bit (the code table is in core/bed_format.h). In a present genotype each flag is
// one allele (false = allele 1, true = allele 2), so the number of true flags is the number of copies
// of allele 2; (true, false) is missing.
struct Genotype {
    bool first = true;
    bool second = false;

    constexpr bool isMissing() const { return first && !second; }
    constexpr int alleleSum() const { return int(first) + int(second); }
    bool operator==(const Genotype&) const = default;
};

inline constexpr Genotype kMissingGenotype{true, false};

}  // namespace trivexa
