#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace trivexa::assoc {

// Every user error of the engine: "trivexa-assoc: TEXT" on one line, temporary outputs removed,
// exit status 1. On any thread but the main one it throws a Refusal instead: no worker calls the error
// exit, and the main thread refuses with the text once the workers have ended.
[[noreturn]] void refuse(const std::string& text);

struct Refusal {
    std::string text;
};

struct SnpRecord {
    std::string chromosome, name, position, allele1, allele2;
    bool onX = false;  // chromosome codes 23 and X, where a male counts 0 or 1 copies
};

// A matched set: its case and the other members (pseudocontrols), as positions of the .fam.
struct MatchedSet {
    std::uint32_t caseIndex = 0;
    std::vector<std::uint32_t> controls;
    bool male = false;  // the case's sex, which its pseudocontrols share
};

// The .bim read record by record, so that memory does not grow with the number of SNPs.
class BimReader {
public:
    explicit BimReader(const std::string& prefix);
    // The next record; false at the end of the file.
    bool next(SnpRecord& snp);

private:
    std::string file_;
    std::ifstream in_;
    std::string line_;
};

struct Study {
    std::uint64_t snpCount = 0;
    std::vector<std::string> familyIds, individualIds;
    std::vector<bool> male;
    std::vector<MatchedSet> sets;
    bool familyIdIsSet = false;  // no info file was given
};

// The file-set prefix of a name that may end in .bed (any letter case).
std::string fileSetPrefix(const std::string& name);
// The folder of an output prefix exists and is writable.
void checkOutputFolder(const std::string& out);
// Reads PREFIX.fam and the info file (empty: none, the family ID is the set) and counts the SNPs of
// PREFIX.bim; the positions of the SNPs named `find` come back in `found` (the first of a name; the
// number of SNPs where a name is not in the .bim).
Study readStudy(const std::string& prefix, const std::string& infoFile, const std::vector<std::string>& find,
                std::vector<std::uint64_t>& found);
// Opens PREFIX.bed and checks its header and size against the study.
int openBed(const std::string& prefix, const Study& study);

// The environment of each matched set from FILE (FID IID VALUE per case; NA missing): NaN where the
// case has no value.
std::vector<double> readEnvironment(const std::string& file, const Study& study);

}  // namespace trivexa::assoc
