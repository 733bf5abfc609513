#include "output/info_file.h"

#include <algorithm>
#include <cstddef>
#include <fstream>

#include "core/bed_format.h"
#include "core/output_file.h"
#include "core/report.h"

namespace trivexa {

void describeInfoFile(const Options& options) {
    if (options.infoFileName.empty()) return;
    report("\nInfo file: ");
    report(options.infoFileName);
    report("\n");
    report("          Column 1: family ID\n");
    report("          Column 2: individual ID\n");
    report("          Column 3: corresponding case ID\n");
    report("          Column 4: pseudocontrol set ID\n");
}

void describeInfoColumns(const Options& options, std::uint64_t snpsPerBlock) {
    if (!infoHasGenotypeColumns(options)) return;
    // One block of two columns per SNP for each person, after the four leading columns.
    const char* labels[3];
    int blocks = 0;
    if (options.infoFather) labels[blocks++] = "father";
    if (options.infoMother) labels[blocks++] = "mother";
    labels[blocks++] = "child/pseudocontrol";
    for (int k = 1; k <= blocks; ++k) {
        const std::uint64_t first = 4 + 2 * snpsPerBlock * std::uint64_t(k - 1) + 1;
        const std::uint64_t last = 4 + 2 * snpsPerBlock * std::uint64_t(k);
        report("          Columns " + std::to_string(first) + "-" + std::to_string(last) + ": " + labels[k - 1] +
               " genotype info\n");
    }
}

AlleleNamePair getAlleleNames(const AlleleNames& alleleNames, std::uint32_t snpNumber) {
    const auto snp = alleleNames.find(snpNumber);
    return snp == alleleNames.end() ? AlleleNamePair{"NoData ", "NoData"} : snp->second;
}

void writeInfoGenotypes(std::ostream& out, const AlleleNames& alleleNames, const std::vector<Genotype>& genotypes) {
    std::uint32_t pair = 0;
    for (const Genotype genotype : genotypes) {
        ++pair;
        if (genotype.isMissing()) {
            out << " 0 0";
            continue;
        }
        const auto names = getAlleleNames(alleleNames, pair);
        out << ' ' << names[genotype.first] << ' ' << names[genotype.second];
    }
}

AlleleNames interactionAlleleNames(const AlleleNames& alleleNames, std::uint32_t snpNumber1, std::uint32_t snpNumber2) {
    AlleleNames names;
    const std::uint32_t inFileOrder[2] = {std::min(snpNumber1, snpNumber2), std::max(snpNumber1, snpNumber2)};
    for (std::uint32_t pair = 1; pair <= 2; ++pair)
        if (const auto snp = alleleNames.find(inFileOrder[pair - 1]); snp != alleleNames.end()) names[pair] = snp->second;
    return names;
}

void collectInfoCodes(Trio& trio, TrioCodes codes, std::span<const unsigned char> pseudocontrolCodes) {
    if (!trio.info) {
        trio.info = std::make_unique<TrioInfo>();
        trio.info->pseudocontrols.resize(trio.pseudocontrolTotal);
    }
    TrioInfo& info = *trio.info;
    info.father.push_back(genotypeFromCode(codes.father));
    info.mother.push_back(genotypeFromCode(codes.mother));
    info.child.push_back(genotypeFromCode(codes.child));
    for (std::size_t k = 0; k < info.pseudocontrols.size() && k < pseudocontrolCodes.size(); ++k)
        info.pseudocontrols[k].push_back(genotypeFromCode(pseudocontrolCodes[k]));
}

void writeInfoLines(const Trio& trio, std::ostream& out, const AlleleNames& alleleNames, const Options& options) {
    const bool infoFather = options.infoFather;
    const bool infoMother = options.infoMother;
    const std::string& caseId = trio.child->individualId;
    const std::string idColumns = " " + caseId + " " + toString(trio.setId);
    const bool genotypeColumns = infoFather || infoMother;
    static const std::vector<Genotype> noGenotypes;
    static const TrioInfo noInfo;
    const TrioInfo& info = trio.info ? *trio.info : noInfo;

    out << trio.familyId << ' ' << caseId << idColumns;
    if (infoFather) writeInfoGenotypes(out, alleleNames, info.father);
    if (infoMother) writeInfoGenotypes(out, alleleNames, info.mother);
    if (genotypeColumns) writeInfoGenotypes(out, alleleNames, info.child);
    out << '\n';

    // Under CEPG the pseudocontrols after the first group stand for the trio with its parents exchanged.
    const std::size_t pseudocontrols = trio.pseudocontrolTotal;
    const std::size_t unexchanged =
        options.cepg ? std::min<std::size_t>(options.pseudocontrolsPerTrio, pseudocontrols) : pseudocontrols;
    for (std::size_t k = 0; k < pseudocontrols; ++k) {
        const bool exchanged = k >= unexchanged;
        out << trio.familyId << ' ' << pseudocontrolId(*trio.child, std::uint32_t(k + 1)) << idColumns;
        if (infoFather) writeInfoGenotypes(out, alleleNames, exchanged ? info.mother : info.father);
        if (infoMother) writeInfoGenotypes(out, alleleNames, exchanged ? info.father : info.mother);
        if (genotypeColumns)
            writeInfoGenotypes(out, alleleNames, k < info.pseudocontrols.size() ? info.pseudocontrols[k] : noGenotypes);
        out << '\n';
    }
}

void writeInfoFile(OutputFile& file, const TrioList& trioList, const AlleleNames& alleleNames,
                   const Options& options) {
    std::ofstream& out = file.stream();
    for (const Trio& trio : trioList.trios) writeInfoLines(trio, out, alleleNames, options);
    file.close();
}

}  // namespace trivexa
