#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/numbering.h"
#include "core/option_record.h"
#include "core/pedigree.h"
#include "core/snp_ranges.h"
#include "core/trio.h"

namespace trivexa {

// The one central object of a run: the options, the .bed input stream and every table the stages fill.
// The stages run in order and each fills its own tables from the earlier ones: readInputFiles
// (input/input_stage.h) the input tables, findTrios (pedigree/trio_finding.h) the trio list,
// createPseudocontrols (generate/generation.h) the output files.
class PedigreeData {
public:
    explicit PedigreeData(Options options) : options(std::move(options)) {}

    const Options options;

    // Filled by stage 1.
    std::uint32_t numberOfSnps = 0;
    // The SNP numbers of an interaction run, from the options' numbers or names.
    std::uint32_t interactionSnp1 = 0;
    std::uint32_t interactionSnp2 = 0;
    // The SNPs on chromosome X (only with "-chrx"), by number.
    SnpRanges chromosomeXSnps;
    std::ifstream bedInput;  // binary, standing after the header
    // The pedigree and subject numbers. Trio finding releases the look-up tables once the proband
    // warnings are printed, and the rest once the cases' individual IDs are taken; the texts stay.
    Numbering numbering;
    PedigreeMap pedigrees;
    ProbandTable probands;

    // Filled by stage 2: the trios with their set numbers and pseudocontrols. Stage 3 only reads them;
    // the codes it collects for the info file are the InfoFile's own (output/info_file.h).
    TrioList trioList;
};

}  // namespace trivexa
