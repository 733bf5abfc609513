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
    // The records of a family usually follow each other and number their subjects upwards, so the
    // family is most often the last one and the subject goes to the end: both are found without a
    // search then.
    Pedigree* pedigree;
    if (!pedigrees.empty() && pedigrees.rbegin()->first == pedigreeNumber) pedigree = &pedigrees.rbegin()->second;
    else if (pedigrees.empty() || pedigrees.rbegin()->first < pedigreeNumber)
        pedigree = &pedigrees.emplace_hint(pedigrees.end(), pedigreeNumber, Pedigree(pedigreeNumber, familyId))->second;
    else pedigree = &pedigrees.try_emplace(pedigreeNumber, pedigreeNumber, familyId).first->second;
    Subject* stored = subject.get();
    pedigree->owned.push_back(std::move(subject));
    auto& subjects = pedigree->subjects;
    if (subjects.empty() || subjects.rbegin()->first < subjectNumber)
        subjects.emplace_hint(subjects.end(), subjectNumber, stored);
    else subjects[subjectNumber] = stored;
    return *stored;
}

}  // namespace trivexa
