#include "core/pedigree.h"

#include "core/report.h"

namespace trivexa {

Subject& Pedigree::getSubject(std::uint32_t subjectNumber) const {
    auto found = subjects.find(subjectNumber);
    if (found == subjects.end()) fail("Error: subject  not found in pedigree!\n");
    return *found->second;
}

Subject& addSubject(PedigreeMap& pedigrees, std::uint32_t subjectNumber, std::unique_ptr<Subject> subject,
                    std::uint32_t pedigreeNumber, const std::string& familyId) {
    auto it = pedigrees.try_emplace(pedigreeNumber, pedigreeNumber, familyId).first;
    Pedigree& pedigree = it->second;
    Subject* stored = subject.get();
    pedigree.owned.push_back(std::move(subject));
    pedigree.subjects[subjectNumber] = stored;
    return *stored;
}

}  // namespace trivexa
