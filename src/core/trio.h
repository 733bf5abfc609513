#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    std::vector<std::unique_ptr<Subject>> pseudocontrols;  // in creation order, owned (see addPseudocontrols)
    // The trio's pseudocontrols in the output files, whether or not they exist as subjects.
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

// Gives `trio` its `count` pseudocontrols, named by pseudocontrolId, with the case's sex and no parents;
// as subjects (two-SNP subjects in an interaction run) when `asSubjects` is set. A single-SNP run
// without an info file needs none: its kernel writes the genotypes and the records need only the
// names, which saves the memory of millions of subjects in studies of many families.
inline void addPseudocontrols(Trio& trio, std::uint32_t count, bool interactionMode, bool asSubjects = true) {
    const std::uint32_t first = trio.pseudocontrolTotal + 1;
    trio.pseudocontrolTotal += count;
    if (!asSubjects) return;
    trio.pseudocontrols.reserve(trio.pseudocontrols.size() + count);
    for (std::uint32_t k = first; k <= trio.pseudocontrolTotal; ++k)
        trio.pseudocontrols.push_back(
            makeSubject(interactionMode, 0, 0, trio.child->sex, false, pseudocontrolId(*trio.child, k)));
}

// The trios of a run, in finding order.
struct TrioList {
    std::vector<Trio> trios;
};

}  // namespace trivexa
