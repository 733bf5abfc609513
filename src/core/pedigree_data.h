#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/option_record.h"
#include "core/pedigree.h"
#include "core/trio.h"

namespace trivexa {

// The one central object of a run: the options, the input streams and every table the stages fill.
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
    std::ifstream bedInput;  // binary, standing after the header
    // The numbering tables, released by trio finding once the proband warnings are printed.
    NumberTable subjectNumbers;
    NumberTable pedigreeNumbers;
    PedigreeMap pedigrees;
    std::vector<Subject*> subjectList;  // family-file order, not owning
    std::map<std::uint32_t, std::set<std::uint32_t>> probands;

    // Filled by stage 2: the trios with their set numbers and pseudocontrols. Stage 3 only keeps its
    // working values in them: the genotypes of the SNP at hand and the info file's genotype lists.
    TrioList trioList;
};

// The key of a subject in the numbering table: family ID, "-", individual ID. Built into `key`, so that a
// reader can reuse one text for the keys of millions of records; returns `key`.
inline std::string& buildSubjectKey(std::string& key, std::string_view familyId, std::string_view individualId) {
    return key.assign(familyId).append(1, '-').append(individualId);
}
inline std::string subjectKey(std::string_view familyId, std::string_view individualId) {
    std::string key;
    return buildSubjectKey(key, familyId, individualId);
}

}  // namespace trivexa
