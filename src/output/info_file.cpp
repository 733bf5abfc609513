#include "output/info_file.h"

#include <algorithm>
#include <cstddef>
#include <fstream>

#include "core/output_files.h"
#include "core/report.h"

std::pair<std::string, std::string> getAlleleNames(const AlleleNames& alleleNames, std::uint32_t snpNumber) {
    std::pair<std::string, std::string> names{"NoData ", "NoData"};
    const auto snp = alleleNames.find(snpNumber);
    if (snp == alleleNames.end()) return names;
    if (const auto name = snp->second.find(0); name != snp->second.end()) names.first = name->second;
    if (const auto name = snp->second.find(1); name != snp->second.end()) names.second = name->second;
    return names;
}

void writeInfoGenotypes(std::ostream& out, const AlleleNames& alleleNames, const std::vector<bool>& flags) {
    std::uint32_t pair = 1;
    for (std::size_t k = 0; k + 1 < flags.size(); k += 2, ++pair) {
        const Genotype genotype{flags[k], flags[k + 1]};
        if (genotype.isMissing()) {
            out << " 0 0";
            continue;
        }
        const auto names = getAlleleNames(alleleNames, pair);
        out << ' ' << (genotype.first ? names.second : names.first) << ' '
            << (genotype.second ? names.second : names.first);
    }
}

AlleleNames interactionAlleleNames(const AlleleNames& alleleNames, std::uint32_t snpNumber1, std::uint32_t snpNumber2) {
    AlleleNames names;
    const std::uint32_t inFileOrder[2] = {std::min(snpNumber1, snpNumber2), std::max(snpNumber1, snpNumber2)};
    for (std::uint32_t selector = 1; selector <= 2; ++selector)
        if (const auto snp = alleleNames.find(inFileOrder[selector - 1]); snp != alleleNames.end())
            names[selector] = snp->second;
    return names;
}

void Trio::collectInfoGenotypes(std::int32_t snp) {
    auto append = [snp](std::vector<bool>& list, const Subject& subject) {
        const Genotype genotype = subject.getGenotype(snp);
        list.push_back(genotype.first);
        list.push_back(genotype.second);
    };
    append(fatherInfo, *father);
    append(motherInfo, *mother);
    append(childInfo, *child);
    if (pseudocontrolInfo.empty()) pseudocontrolInfo.resize(pseudocontrols.size());
    for (std::size_t k = 0; k < pseudocontrols.size(); ++k) append(pseudocontrolInfo[k], *pseudocontrols[k]);
}

namespace {
// Under CEPG the pseudocontrols after the first group stand for the trio with its parents exchanged.
std::size_t firstGroupSize(std::size_t pseudocontrols) {
    switch (pseudocontrols) {
    case 3: return 1;
    case 7: return 3;
    case 31: return 15;
    default: return pseudocontrols;
    }
}
}  // namespace

void Trio::writeInfoLines(std::ostream& out, const AlleleNames& alleleNames, bool infoFather, bool infoMother,
                          bool cepg) const {
    const std::string& caseId = child->individualId;
    const std::string idColumns = " " + caseId + " " + toString(setId);
    const bool genotypeColumns = infoFather || infoMother;
    static const std::vector<bool> noFlags;

    out << familyId << ' ' << caseId << idColumns;
    if (infoFather) writeInfoGenotypes(out, alleleNames, fatherInfo);
    if (infoMother) writeInfoGenotypes(out, alleleNames, motherInfo);
    if (genotypeColumns) writeInfoGenotypes(out, alleleNames, childInfo);
    out << '\n';

    const std::size_t unexchanged = cepg ? firstGroupSize(pseudocontrols.size()) : pseudocontrols.size();
    for (std::size_t k = 0; k < pseudocontrols.size(); ++k) {
        const bool exchanged = k >= unexchanged;
        out << familyId << ' ' << pseudocontrols[k]->individualId << idColumns;
        if (infoFather) writeInfoGenotypes(out, alleleNames, exchanged ? motherInfo : fatherInfo);
        if (infoMother) writeInfoGenotypes(out, alleleNames, exchanged ? fatherInfo : motherInfo);
        if (genotypeColumns)
            writeInfoGenotypes(out, alleleNames, k < pseudocontrolInfo.size() ? pseudocontrolInfo[k] : noFlags);
        out << '\n';
    }
}

void TrioList::writeInfoFile(const std::string& infoFileName, const AlleleNames& alleleNames, bool infoFather,
                             bool infoMother, bool cepg) const {
    std::ofstream out;
    createOutputFile(out, infoFileName, false);
    for (const Trio& trio : trios) trio.writeInfoLines(out, alleleNames, infoFather, infoMother, cepg);
    closeOutputFile(out, infoFileName);
}
