#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/subject.h"

namespace trivexa {

// The allele names of one SNP: index 0 names the allele of flag false, index 1 that of flag true.
using AlleleNamePair = std::array<std::string, 2>;
// SNP number -> allele names.
using AlleleNames = std::map<std::uint32_t, AlleleNamePair>;

// One case with its two parents and its pseudocontrols.
class Trio {
public:
    Trio(std::string familyId, Subject& father, Subject& mother, Subject& child)
        : familyId(std::move(familyId)), father(&father), mother(&mother), child(&child) {}

    std::string familyId;
    Subject* father;                                       // owned by the pedigree
    Subject* mother;                                       // owned by the pedigree
    Subject* child;                                        // the case, owned by the pedigree
    std::vector<std::unique_ptr<Subject>> pseudocontrols;  // in creation order, owned
    std::uint32_t setId = 0;
    // The genotypes of every SNP of the info file, in SNP order.
    std::vector<Genotype> fatherInfo;
    std::vector<Genotype> motherInfo;
    std::vector<Genotype> childInfo;
    std::vector<std::vector<Genotype>> pseudocontrolInfo;
};

// Gives `trio` its `count` pseudocontrol subjects, named "ID-pseudo-k" after the case (k from 1), with
// the case's sex and no parents; two-SNP subjects in an interaction run.
inline void addPseudocontrols(Trio& trio, std::uint32_t count, bool interactionMode) {
    trio.pseudocontrols.reserve(trio.pseudocontrols.size() + count);
    for (std::uint32_t k = 1; k <= count; ++k)
        trio.pseudocontrols.push_back(makeSubject(interactionMode, 0, 0, trio.child->sex, false,
                                                  trio.child->individualId + "-pseudo-" + std::to_string(k)));
}

// The trios of a run, in finding order.
struct TrioList {
    std::vector<Trio> trios;
};

}  // namespace trivexa
