#pragma once

#include <array>
#include <cstddef>
#include <streambuf>
#include <vector>

#include "core/pedigree_data.h"
#include "output/info_file.h"
#include "output/output_files.h"

namespace trivexa {

// Stage 3: writes the output family file, the output genotype file and the info file into `outputs`
// (made in stage 1), the info genotypes collected by `info` on the way, and prints the case and
// pseudocontrol counts.
void createPseudocontrols(PedigreeData& data, OutputFiles& outputs, InfoFile& info);

// The blocks of `blockSize` bytes of the two interaction SNPs of `data` from `bedInput`, which stands at
// the first block: the one met first in the file, then the other (the same block twice when both
// choices name one SNP). The whole input must hold every block, as if it were walked to its end; an
// input that can be positioned is read only at the two blocks, any other is walked block by block. An
// input that ends early or fails to read ends the run with the .bed's read error.
std::array<std::vector<unsigned char>, 2> readInteractionBlocks(std::streambuf& bedInput, const PedigreeData& data,
                                                                std::size_t blockSize);

}  // namespace trivexa
