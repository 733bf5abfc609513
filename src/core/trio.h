#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/subject.h"

// SNP number -> allele names: index 0 names the allele of flag false, index 1 that of flag true.
using AlleleNames = std::map<std::uint32_t, std::map<std::uint32_t, std::string>>;

// One case with its two parents and its pseudocontrols.
class Trio {
public:
    Trio(std::string familyId, Subject& father, Subject& mother, Subject& child)
        : familyId(std::move(familyId)), father(&father), mother(&mother), child(&child) {}

    // Writes the case's and the pseudocontrols' family-file records, creates the pseudocontrols and
    // sets `setId` (output/family_records.cpp).
    void writeFamilyRecords(std::uint32_t setNumber, std::int32_t pseudocontrolsPerTrio, bool cepg,
                            std::map<std::string, std::uint32_t>& subjectNumbers, std::ostream& famOut,
                            bool interactionMode);

    // The pseudocontrols' genotypes of the current SNP from the trio's genotypes; appends the case's code
    // and then the pseudocontrols' codes to the output .bed (generate/one_snp_rules.cpp).
    void makePseudocontrolsOneSnp(std::int32_t pseudocontrolsPerTrio, bool cepg, std::ostream& bedOut, int& bedOutBits,
                                  int& bedOutByte);
    // The same for the two SNPs of an interaction run; appends the codes of the first SNP only
    // (generate/two_snp_rules.cpp).
    void makePseudocontrolsTwoSnps(bool cepg, std::ostream& bedOut, int& bedOutBits, int& bedOutByte);

    // Appends the genotypes of selector `snp` of every member to the info lists (output/info_file.cpp).
    void collectInfoGenotypes(std::int32_t snp);
    void writeInfoLines(std::ostream& out, const AlleleNames& alleleNames, bool infoFather, bool infoMother,
                        bool cepg) const;

    std::string familyId;
    Subject* father;                                       // owned by the pedigree
    Subject* mother;                                       // owned by the pedigree
    Subject* child;                                        // the case, owned by the pedigree
    std::vector<std::unique_ptr<Subject>> pseudocontrols;  // in creation order, owned
    std::uint32_t setId = 0;
    std::vector<bool> fatherInfo;
    std::vector<bool> motherInfo;
    std::vector<bool> childInfo;
    std::vector<std::vector<bool>> pseudocontrolInfo;
};

// Number of pseudocontrols per trio after the CEPG change: 1, 3, 15 become 3, 7, 31.
inline std::uint32_t pseudocontrolCount(std::int32_t pseudocontrolsPerTrio, bool cepg) {
    if (!cepg) return std::uint32_t(pseudocontrolsPerTrio);
    switch (pseudocontrolsPerTrio) {
    case 1: return 3;
    case 3: return 7;
    case 15: return 31;
    default: return std::uint32_t(pseudocontrolsPerTrio);
    }
}

class TrioList {
public:
    void writeInfoFile(const std::string& infoFileName, const AlleleNames& alleleNames, bool infoFather,
                       bool infoMother, bool cepg) const;  // output/info_file.cpp
    void reportCounts() const;                             // output/family_records.cpp

    std::int32_t pseudocontrolsPerTrio = 1;  // 1, 3 or 15, before the CEPG change
    bool cepg = false;
    std::vector<Trio> trios;  // in finding order
};
