#pragma once

#include <functional>
#include <optional>

#include "core/pedigree_data.h"

namespace trivexa {

// Stage 2: the proband warnings, the trios, the pedigree statistics and the trio counts.
void findTrios(PedigreeData& data);

// A step of stage 2: the trios of one pedigree, each handed to `keep` in the order of the trio list;
// false when it has none.
bool findPedigreeTrios(const PedigreeData& data, const Pedigree& pedigree, const std::function<void(Trio&&)>& keep);

// A step of stage 2: when the output has chromosome X SNPs, the warning that cases of unknown sex get
// missing pseudocontrols there, with their number (none when there are none).
void warnUnknownSexAtChromosomeX(const PedigreeData& data);

// The trio rule: a Trio with `candidate` as case when it may be one in `pedigree` (affected, with both
// parents recorded in the pedigree), else nothing.
std::optional<Trio> makeTrio(const Pedigree& pedigree, Subject& candidate);

}  // namespace trivexa
