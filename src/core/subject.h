#pragma once

#include <cstdint>

namespace trivexa {

// One individual of the family file: its number, its family links and the two fields that trio finding
// reads. Genotypes are never stored here: generation reads every code from the blocks of the input .bed
// at the position of the subject's record index, so a subject's size does not depend on the number of
// SNPs.
// Pseudocontrols are not subjects; they exist as the count and the names of their trio (core/trio.h).
//
// A study of a million families holds three million subjects, so a subject is 20 bytes: its individual
// ID is not kept here but found from its number when it becomes a case (the numbering holds each key's
// individual ID), and the sex code, 0, 1 or 2, is one byte.
struct Subject {
    Subject() = default;
    Subject(std::uint32_t number, std::uint32_t fatherNumber, std::uint32_t motherNumber, std::int32_t sex,
            bool affected)
        : number(number), fatherNumber(fatherNumber), motherNumber(motherNumber), sex(std::int8_t(sex)),
          affected(affected) {}

    // The subject number of the record's key (core/numbering.h).
    std::uint32_t number = 0;
    std::uint32_t fatherNumber = 0;
    std::uint32_t motherNumber = 0;
    // Index of the subject's record in the family file, which is the position of its code in every block
    // of the input .bed.
    std::uint32_t recordIndex = kNoRecord;
    static constexpr std::uint32_t kNoRecord = UINT32_MAX;
    std::int8_t sex = 0;  // 1 male, 2 female, 0 unknown
    bool affected = false;
};
static_assert(sizeof(Subject) == 20);

}  // namespace trivexa
