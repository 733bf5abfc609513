#pragma once

#include "core/pedigree_data.h"
#include "output/info_file.h"
#include "output/output_files.h"

namespace trivexa {

// Stage 3: writes the output family file, the output genotype file and the info file into `outputs`
// (made in stage 1), the info genotypes collected by `info` on the way, and prints the case and
// pseudocontrol counts.
void createPseudocontrols(PedigreeData& data, OutputFiles& outputs, InfoFile& info);

}  // namespace trivexa
