#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/genotype.h"
#include "core/subject.h"

namespace trivexa {

// The allele names of one SNP: index 0 names the allele of flag false, index 1 that of flag true.
using AlleleNamePair = std::array<std::string, 2>;
// SNP number -> allele names.
using AlleleNames = std::map<std::uint32_t, AlleleNamePair>;

// The 2-bit codes of a trio's father, mother and case at one SNP (core/bed_format.h).
struct TrioCodes {
    unsigned father;
    unsigned mother;
    unsigned child;
};

// The genotypes of every SNP of the info file, in SNP order, of a trio's members and pseudocontrols.
struct TrioInfo {
    std::vector<Genotype> father;
    std::vector<Genotype> mother;
    std::vector<Genotype> child;
    std::vector<std::vector<Genotype>> pseudocontrols;
};

// One case with its two parents and its pseudocontrols.
class Trio {
public:
    Trio(std::string_view familyId, Subject& father, Subject& mother, Subject& child)
        : familyId(familyId), father(&father), mother(&mother), child(&child) {}

    std::string_view familyId;                             // the pedigree's, which outlives the trio
    Subject* father;                                       // owned by the pedigree
    Subject* mother;                                       // owned by the pedigree
    Subject* child;                                        // the case, owned by the pedigree
    // The trio's pseudocontrols in the output files, named by pseudocontrolId.
    std::uint32_t pseudocontrolTotal = 0;
    std::uint32_t setId = 0;
    // Made when the first info genotypes are collected; a run without them keeps the trio small.
    std::unique_ptr<TrioInfo> info;
};

// Appends the individual ID of the k-th pseudocontrol (from 1) of a case to `text`: "ID-pseudo-k".
inline void appendPseudocontrolId(std::string& text, const Subject& child, std::uint32_t k) {
    text.append(child.individualId).append("-pseudo-").append(std::to_string(k));
}
inline std::string pseudocontrolId(const Subject& child, std::uint32_t k) {
    std::string id;
    appendPseudocontrolId(id, child, k);
    return id;
}

// Gives `trio` its `count` pseudocontrols. A pseudocontrol is a count and a name: it has the case's
// sex and no parents, and generation writes its codes straight from the rules.
inline void addPseudocontrols(Trio& trio, std::uint32_t count) { trio.pseudocontrolTotal += count; }

// The trios of a run, in finding order.
struct TrioList {
    std::vector<Trio> trios;
};

}  // namespace trivexa
