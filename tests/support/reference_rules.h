#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/genotype.h"
#include "generate/bed_writer.h"
#include "generate/one_snp_rules.h"

namespace trivexa {

// The slow reference of a single-SNP run's output for one trio at one SNP: the case's code, then its
// pseudocontrols' codes from the genotype rules, appended through the bit writer.
inline void appendReferenceCodes(BedWriter& out, PseudocontrolsPerTrio perTrio, bool cepg, Genotype father,
                                 Genotype mother, Genotype child, Inheritance rule = Inheritance::Autosomal) {
    out.append(child);
    for (const Genotype genotype : pseudoGenotypes(perTrio, cepg, father, mother, child, rule))
        out.append(genotype);
}

}  // namespace trivexa

namespace trivexa {

// An independent statement of the rules at a chromosome X SNP, written with alleles rather than the
// tool's combination lists. A male has one X, stored as a homozygous genotype; a heterozygous or
// missing male call carries no allele. A son's X is one of his mother's two; a daughter's are her
// father's one X and one of her mother's. The pseudocontrols are the other transmissions: for -pc3 the
// four (paternal choice, maternal choice) transmissions in the order (1, 1), (1, 2), (2, 1), (2, 2) less
// the first that gives the case; for -pc1 what the parents' X alleles leave when the case's are taken
// away. `sex` is the case's sex code; unknown sex, or a trio that cannot be, gives missing genotypes.
inline std::vector<Genotype> referenceXPseudocontrols(PseudocontrolsPerTrio perTrio, bool cepg, std::int32_t sex,
                                                      Genotype father, Genotype mother, Genotype child) {
    std::size_t count = 0;
    switch (perTrio) {
    case PseudocontrolsPerTrio::One: count = cepg ? 3 : 1; break;
    case PseudocontrolsPerTrio::Three: count = cepg ? 7 : 3; break;
    case PseudocontrolsPerTrio::Fifteen: throw std::invalid_argument("15 pseudocontrols are an interaction count");
    }
    const std::vector<Genotype> missing(count, kMissingGenotype);
    const auto maleAllele = [](Genotype g, bool& allele) {
        allele = g.second;
        return !g.isMissing() && g.first == g.second;
    };
    const auto genotype = [](bool a, bool b) { return Genotype{a && b, a || b}; };
    const bool maternal[2] = {mother.first, mother.second};
    bool fatherX = false;
    if (mother.isMissing() || child.isMissing() || !maleAllele(father, fatherX)) return missing;

    std::vector<Genotype> transmissions;  // (paternal choice, maternal choice), the paternal one outer
    Genotype untransmitted;
    if (sex == 1) {
        bool sonX = false;
        if (!maleAllele(child, sonX) || (sonX != maternal[0] && sonX != maternal[1])) return missing;
        for (int paternal = 0; paternal < 2; ++paternal)
            for (const bool m : maternal) transmissions.push_back(genotype(m, m));
        const bool left = sonX == maternal[0] ? maternal[1] : maternal[0];
        untransmitted = genotype(left, left);
    } else if (sex == 2) {
        // The daughter's allele besides her father's X came from her mother.
        if (child.first != fatherX && child.second != fatherX) return missing;
        const bool fromMother = child.first == fatherX ? child.second : child.first;
        if (fromMother != maternal[0] && fromMother != maternal[1]) return missing;
        for (int paternal = 0; paternal < 2; ++paternal)
            for (const bool m : maternal) transmissions.push_back(genotype(fatherX, m));
        untransmitted = genotype(fatherX, fromMother == maternal[0] ? maternal[1] : maternal[0]);
    } else {
        return missing;
    }
    std::vector<Genotype> others;
    bool skipped = false;
    for (const Genotype t : transmissions) {
        if (!skipped && t == child) skipped = true;
        else others.push_back(t);
    }
    if (perTrio == PseudocontrolsPerTrio::One)
        return cepg ? std::vector<Genotype>{untransmitted, child, untransmitted} : std::vector<Genotype>{untransmitted};
    if (!cepg) return others;
    std::vector<Genotype> seven = others;
    seven.push_back(child);
    seven.insert(seven.end(), others.begin(), others.end());
    return seven;
}

}  // namespace trivexa
