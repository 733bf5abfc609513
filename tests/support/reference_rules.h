#pragma once

#include <cstdint>

#include "core/genotype.h"
#include "generate/bed_writer.h"
#include "generate/one_snp_rules.h"

namespace trivexa {

// The slow reference of a single-SNP run's output for one trio at one SNP: the case's code, then its
// pseudocontrols' codes from the genotype rules, appended through the bit writer.
inline void appendReferenceCodes(BedWriter& out, std::uint32_t pseudocontrolsPerTrio, bool cepg, Genotype father,
                                 Genotype mother, Genotype child) {
    out.append(child);
    for (const Genotype genotype : pseudoGenotypes(pseudocontrolsPerTrio, cepg, father, mother, child))
        out.append(genotype);
}

}  // namespace trivexa
