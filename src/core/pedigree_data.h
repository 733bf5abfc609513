#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/pedigree.h"
#include "core/trio.h"

namespace trivexa {

// The one central object of a run: the options, the input streams and every table the stages fill.
// The stages run in order and each fills its own tables from the earlier ones: readInputFiles
// (input/) the input tables, findTrios (pedigree/) the trio list, createPseudocontrols (generate/)
// the output files.
class PedigreeData {
public:
    explicit PedigreeData(Options options) : options(std::move(options)) {}

    // Stage 1: opens the input file set, reads the SNP map, the proband file and the family file.
    void readInputFiles();
    // Stage 2: the proband warnings, the trios, the pedigree statistics and the trio counts.
    void findTrios();
    // Stage 3: the output file set, the info file and the case and pseudocontrol counts.
    void createPseudocontrols();

    // Steps of stage 1 (input/).
    void readSnpFile();
    void readFamilyFile();
    // A step of stage 2 (pedigree/).
    bool findPedigreeTrios(const Pedigree& pedigree);

    const Options options;

    // Filled by stage 1.
    std::uint32_t numberOfSnps = 0;
    // The SNP numbers of an interaction run, from the options' numbers or names.
    std::uint32_t interactionSnp1 = 0;
    std::uint32_t interactionSnp2 = 0;
    AlleleNames alleleNames;
    std::ifstream bedInput;  // binary, standing after the header
    std::ifstream famInput;  // text
    std::map<std::string, std::uint32_t> subjectNumbers;
    std::map<std::string, std::uint32_t> pedigreeNumbers;
    PedigreeMap pedigrees;
    std::vector<Subject*> subjectList;  // family-file order, not owning
    std::map<std::uint32_t, std::set<std::uint32_t>> probands;

    // Filled by stage 2.
    TrioList trioList;
};

// The key of a subject in the numbering table: family ID, "-", individual ID.
inline std::string subjectKey(const std::string& familyId, const std::string& individualId) {
    return familyId + '-' + individualId;
}

// Looks `key` up in a numbering map, inserting it with the next number (size + 1) when new.
std::uint32_t numberFor(std::map<std::string, std::uint32_t>& numbers, const std::string& key);

}  // namespace trivexa
