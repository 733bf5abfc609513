#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/genotype.h"
#include "core/subject.h"

namespace trivexa {

// The 2-bit codes of a trio's father, mother and case at one SNP (core/bed_format.h).
struct TrioCodes {
    unsigned father;
    unsigned mother;
    unsigned child;
};

// One case with its two parents and its pseudocontrols.
class Trio {
public:
    Trio(std::string_view familyId, Subject& father, Subject& mother, Subject& child)
        : familyId(familyId), father(&father), mother(&mother), child(&child) {}

    std::string_view familyId;  // the pedigree's, which outlives the trio
    std::string_view childId;   // the case's individual ID, kept for the run
    Subject* father;            // owned by the pedigree
    Subject* mother;            // owned by the pedigree
    Subject* child;             // the case, owned by the pedigree
    // The trio's pseudocontrols in the output files, named by appendPseudocontrolIdStart and their number.
    std::uint32_t pseudocontrolTotal = 0;
    std::uint32_t setNumber = 0;
};

// Appends the start of the individual IDs of a case's pseudocontrols to `text`: "ID-pseudo-"; the k-th
// pseudocontrol (from 1) is named by that start and k.
inline std::string& appendPseudocontrolIdStart(std::string& text, std::string_view caseId) {
    return text.append(caseId).append("-pseudo-");
}

// Gives `trio` its `count` pseudocontrols. A pseudocontrol is a count and a name: it has the case's
// sex and no parents, and generation writes its codes straight from the rules.
inline void addPseudocontrols(Trio& trio, std::uint32_t count) { trio.pseudocontrolTotal += count; }

// Trios in blocks, not in one array: the trios of a million families then take the room that the
// numbering's tables left when they went (freed blocks are reused), which one new large array could
// not.
using Trios = std::deque<Trio>;

// The most pseudocontrols any of `trios` has: the room the largest trio's records need.
inline std::uint32_t mostPseudocontrols(const Trios& trios) {
    std::uint32_t most = 0;
    for (const Trio& trio : trios) most = trio.pseudocontrolTotal > most ? trio.pseudocontrolTotal : most;
    return most;
}

// The trios of a run, in finding order.
struct TrioList {
    Trios trios;
};

}  // namespace trivexa
