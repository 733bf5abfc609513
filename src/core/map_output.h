#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace trivexa {

// One record of the SNP map, its six fields as read: chromosome, SNP name, genetic distance, base-pair
// position, allele 1, allele 2.
using MapRecord = std::array<std::string, 6>;
enum MapField { kChromosome, kSnpName, kDistance, kPosition, kAllele1, kAllele2 };

// The allele names of one SNP: index 0 names the allele of flag false (allele 1), index 1 that of flag
// true (allele 2).
using AlleleNamePair = std::array<std::string, 2>;

// What the outputs take from the first stage's reading of the map, so that input/ only reads and
// output/ only writes; the run sequence (app/) connects the two. The map reader calls begin() once the
// input map is open, record() for every record of the output map in order, and the first stage calls
// end() once the map has been read and checked.
class MapOutput {
public:
    virtual ~MapOutput() = default;
    // The output files are made here, before any work, so that an output folder that cannot be written
    // ends the run at once.
    virtual void begin() = 0;
    // A record of the output map: every record of a single-SNP run; the chosen ones of an interaction
    // run, in file order, once for each choice they meet.
    virtual void record(const MapRecord& fields) = 0;
    // The map is read and checked, the info file's SNP limit included; a genotype block of the info file
    // holds `snpsPerInfoBlock` SNPs (2 in an interaction run).
    virtual void end(std::uint32_t snpsPerInfoBlock) = 0;
};

}  // namespace trivexa
