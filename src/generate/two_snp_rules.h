#pragma once

#include <array>
#include <cstddef>

#include "core/trio.h"
#include "generate/bed_writer.h"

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
// gets missing codes at both.
TwoSnpPseudocontrols twoSnpPseudocontrols(TrioCodes first, TrioCodes second, bool cepg);

// The pseudocontrols' genotypes of both interaction SNPs from the trio's genotypes (selector 1 and 2
// of its members). Appends the case's code and the pseudocontrols' codes of the first SNP to `bedOut`;
// the second SNP's block is written by the driver from the stored genotypes. Too few pseudocontrol
// subjects end the run naming the trio.
void makePseudocontrolsTwoSnps(Trio& trio, bool cepg, BedWriter& bedOut);

}  // namespace trivexa
