#include "core/pedigree_data.h"

PedigreeData::PedigreeData(std::string inputFileName, std::string outputFileName, std::string probandFileName,
                           bool allowExtraTrios, std::uint32_t pseudocontrolsPerTrio, std::uint32_t snpNumber1,
                           std::uint32_t snpNumber2, std::string snpName1, std::string snpName2, bool cepg,
                           std::string infoFileName, bool infoFather, bool infoMother, std::uint32_t infoMaxSnps)
    : inputFileName(std::move(inputFileName)), outputFileName(std::move(outputFileName)),
      probandFileName(std::move(probandFileName)), allowExtraTrios(allowExtraTrios), snpNumber1(snpNumber1),
      snpNumber2(snpNumber2), snpName1(std::move(snpName1)), snpName2(std::move(snpName2)), cepg(cepg),
      infoFileName(std::move(infoFileName)), infoFather(infoFather), infoMother(infoMother), infoMaxSnps(infoMaxSnps) {
    interactionMode = this->snpNumber2 != 0 || !this->snpName2.empty();
    trioList.pseudocontrolsPerTrio = std::int32_t(pseudocontrolsPerTrio);
    trioList.cepg = cepg;
    infoFileWanted = !this->infoFileName.empty();
}

std::uint32_t numberFor(std::map<std::string, std::uint32_t>& numbers, const std::string& key) {
    auto [it, inserted] = numbers.try_emplace(key, std::uint32_t(numbers.size() + 1));
    return it->second;
}
