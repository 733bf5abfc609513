#include "core/pedigree.h"

#include "core/output_files.h"
#include "core/report.h"

Subject& Pedigree::getSubject(std::uint32_t subjectNumber) const {
    auto found = subjects.find(subjectNumber);
    if (found == subjects.end()) {
        reportError("Error: subject ");
        reportError(" not found in pedigree!\n");
        exitWithError();
    }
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
