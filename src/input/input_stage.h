#pragma once

#include "core/pedigree_data.h"

namespace trivexa {

// Stage 1: opens the input file set, reads the SNP map, the proband file and the family file into the
// tables of `data`, and checks the genotype file's length.
void readInputFiles(PedigreeData& data);

// Steps of stage 1.
// The SNP map: the number of SNPs, the output map, the interaction SNPs and the allele names.
void readSnpFile(PedigreeData& data);
// The proband file and the family file: numbering, subject table, pedigrees and the count report.
void readFamilyFile(PedigreeData& data);

}  // namespace trivexa
