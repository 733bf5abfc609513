#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/map_output.h"
#include "core/pedigree_data.h"

namespace trivexa {

// Stage 1: opens the input file set, reads the SNP map, the proband file and the family file into the
// tables of `data`, and checks the genotype file's length. The records of the output map go to
// `outputs`, which is told when the map is open and when it has been read and checked.
void readInputFiles(PedigreeData& data, MapOutput& outputs);

// Steps of stage 1. Each reader reads a stream, so that tests and fuzz targets can hand it a text.

// The SNP map file, opened by name (then `outputs` begins): the number of SNPs, the output map's
// records, the interaction SNPs and the allele names.
void readSnpFile(PedigreeData& data, MapOutput& outputs);
// The SNP map read from `map`, with every record of the output map handed to `outputs`.
void readSnpMap(std::istream& map, MapOutput& outputs, PedigreeData& data);

// The family file: first the proband file when one is named, then the records, then the count report.
void readFamilyFile(PedigreeData& data, std::istream& familyFile);

// The subject counts of the family file's records.
struct SubjectCounts {
    std::uint32_t subjects = 0;
    std::uint32_t males = 0;
    std::uint32_t females = 0;
    std::uint32_t unknownSex = 0;
    std::uint32_t affected = 0;
    void add(std::int32_t sex, bool isAffected);
};
// The family file's records: numbers every family and subject key in order of first mention, makes one
// subject per record in its pedigree and in record order, and counts them. Prints nothing.
SubjectCounts readFamilyRecords(std::istream& familyFile, PedigreeData& data);

}  // namespace trivexa
