#include "core/pedigree.h"

#include "core/report.h"

namespace trivexa {

Subject& Pedigree::getSubject(std::uint32_t subjectNumber) const {
    auto found = subjects.find(subjectNumber);
    // The message names no subject (two texts back to back, the empty name between them); tests pin it.
    if (found == subjects.end()) fail("Error: subject  not found in pedigree!\n");
    return *found->second;
}

Pedigree& PedigreeMap::pedigreeFor(std::uint32_t number, const std::string& familyId) {
    while (slots_.size() < number) slots_.emplace_back(0, std::string());
    Pedigree& pedigree = slots_[number - 1];
    if (pedigree.number == 0) {
        pedigree.number = number;
        pedigree.familyId = familyId;
        ++size_;
    }
    return pedigree;
}

Subject& PedigreeMap::newSubject(std::uint32_t fatherNumber, std::uint32_t motherNumber, std::int32_t sex,
                                 bool affected, const std::string& individualId) {
    return subjects_.emplace_back(fatherNumber, motherNumber, sex, affected, individualId);
}

Subject& addSubject(PedigreeMap& pedigrees, std::uint32_t subjectNumber, Subject& subject, std::uint32_t pedigreeNumber,
                    const std::string& familyId) {
    pedigrees.pedigreeFor(pedigreeNumber, familyId).subjects.put(subjectNumber, &subject);
    return subject;
}

}  // namespace trivexa
