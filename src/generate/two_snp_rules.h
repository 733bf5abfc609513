#pragma once

#include <array>
#include <cstddef>

#include "core/trio.h"

namespace trivexa {

// One pseudocontrol of an interaction run: its codes at the first and at the second SNP.
struct CodePair {
    unsigned first;
    unsigned second;
    bool operator==(const CodePair&) const = default;
};

// The pseudocontrols of one trio over two SNPs, in order: 15, or 31 under CEPG.
struct TwoSnpPseudocontrols {
    std::array<CodePair, 31> pairs;
    std::size_t count = 0;
};

// The interaction rule, on the codes of the trio at the two SNPs. Every pair of one combination of a
// paternal and a maternal allele at the first SNP with one at the second is a pseudocontrol, except the
// first pair whose allele sums are the case's; under CEPG all 16 pairs follow once more, the case's
// included, for the trio with its parents' roles exchanged. A trio that fails the check at either SNP
// gets missing codes at both. Pure: no subject, no output.
TwoSnpPseudocontrols twoSnpPseudocontrols(TrioCodes first, TrioCodes second, bool cepg);

}  // namespace trivexa
