#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/number_table.h"
#include "core/subject.h"
#include "core/trio.h"

namespace trivexa {

// One family of the family file: its subjects by subject number.
class Pedigree {
public:
    Pedigree(std::uint32_t number, std::string familyId) : number(number), familyId(std::move(familyId)) {}

    // The subject with this number; a number the pedigree does not hold is a fatal error.
    Subject& getSubject(std::uint32_t subjectNumber) const;

    std::uint32_t number;
    std::string familyId;
    // Iterated by ascending subject number. A later record with the same key replaces the entry.
    std::map<std::uint32_t, Subject*> subjects;
    // Every subject ever added, the replaced ones included: the family-file subject list still refers
    // to them, so they live as long as the pedigree.
    std::vector<std::unique_ptr<Subject>> owned;
};

using PedigreeMap = std::map<std::uint32_t, Pedigree>;

// Puts `subject` into pedigree `pedigreeNumber`, creating that pedigree (with `familyId`) on first use;
// replaces any subject stored there under `subjectNumber`. Returns the stored subject.
Subject& addSubject(PedigreeMap& pedigrees, std::uint32_t subjectNumber, std::unique_ptr<Subject> subject,
                    std::uint32_t pedigreeNumber, const std::string& familyId);

}  // namespace trivexa
