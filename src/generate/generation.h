#pragma once

#include "core/pedigree_data.h"

namespace trivexa {

// Stage 3: the output file set, the info file and the case and pseudocontrol counts.
void createPseudocontrols(PedigreeData& data);

}  // namespace trivexa
