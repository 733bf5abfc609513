#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/numbering.h"
#include "core/pedigree.h"

namespace trivexa {

// What the proband checks need to know of the probands' subject numbers, looked up in one walk of the
// pedigrees (a walk of every pedigree per proband would take minutes for large studies). A number can
// stand in more than one pedigree, since the key texts "A-B" + "-" + "C" and "A" + "-" + "B-C" are the
// same: the subject is the one of the first pedigree, by ascending number, that holds it.
class ProbandLookup {
public:
    ProbandLookup(const PedigreeMap& pedigrees, const Numbering& numbering,
                  const ProbandTable& probands);

    // The subject with this proband number in the first pedigree that holds it; nullptr when none does.
    const Subject* subject(std::uint32_t subjectNumber) const;
    // The key text recorded under this number; nothing when there is none.
    std::optional<std::string> key(std::uint32_t subjectNumber) const { return numbering_.keyOf(subjectNumber); }

private:
    std::unordered_map<std::uint32_t, const Subject*> subjects_;
    const Numbering& numbering_;
};

// Warns (through the error channel) about a proband that cannot be the case of a trio: one that no
// pedigree holds, one not affected, one without a mother or without a father. Prints nothing for a
// usable proband.
void checkProband(const ProbandLookup& lookup, std::uint32_t probandNumber);

// The key text (family ID-individual ID) recorded under `subjectNumber`; "ID not found" when no key has
// that number.
std::string getSubjectName(const ProbandLookup& lookup, std::uint32_t subjectNumber);

// Prints the number of pedigrees and the mean and sample standard deviation of their sizes.
void reportPedigreeStats(const PedigreeMap& pedigrees);

}  // namespace trivexa
