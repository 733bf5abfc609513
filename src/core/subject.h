#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace trivexa {

// One individual of the family file: its identity and family links. Genotypes are never stored here:
// generation reads every code from the blocks of the input .bed at the subject's record position, so a
// subject's size does not depend on the number of SNPs. Pseudocontrols are not subjects; they exist as
// the count and the names of their trio (core/trio.h).
struct Subject {
    Subject(std::uint32_t fatherNumber, std::uint32_t motherNumber, std::int32_t sex, bool affected,
            std::string individualId)
        : fatherNumber(fatherNumber), motherNumber(motherNumber), sex(sex), affected(affected),
          individualId(std::move(individualId)) {}

    std::uint32_t fatherNumber;
    std::uint32_t motherNumber;
    std::int32_t sex;
    bool affected;
    std::string individualId;
    // Position of the subject's record in the family file, which is the position of its code in every
    // block of the input .bed.
    std::uint32_t recordIndex = kNoRecord;
    static constexpr std::uint32_t kNoRecord = UINT32_MAX;
};

}  // namespace trivexa
