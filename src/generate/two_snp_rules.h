#pragma once

#include "core/trio.h"
#include "generate/bed_writer.h"

namespace trivexa {

// The pseudocontrols' genotypes of both interaction SNPs from the trio's genotypes (selector 1 and 2
// of its members). Appends the case's code and the pseudocontrols' codes of the first SNP to `bedOut`;
// the second SNP's block is written by the driver from the stored genotypes. Too few pseudocontrol
// subjects end the run naming the trio.
void makePseudocontrolsTwoSnps(Trio& trio, bool cepg, BedWriter& bedOut);

}  // namespace trivexa
