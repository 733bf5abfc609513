#pragma once

#include <cstdint>
#include <type_traits>

#include "core/subject.h"
#include "core/trio.h"

namespace trivexa {

// The trio of family F1: father D1 (male), mother M1 (female) and the case C1 (male), with
// `pseudocontrols` pseudocontrols named as a run names them. `SubjectKind` is SubjectOneSnp or
// SubjectTwoSnps.
template <class SubjectKind>
struct TrioFixture {
    explicit TrioFixture(std::uint32_t pseudocontrols = 0) {
        addPseudocontrols(trio, pseudocontrols, std::is_same_v<SubjectKind, SubjectTwoSnps>);
    }
    TrioFixture(const TrioFixture&) = delete;
    TrioFixture& operator=(const TrioFixture&) = delete;

    SubjectKind father{0, 0, 1, false, "D1"};
    SubjectKind mother{0, 0, 2, false, "M1"};
    SubjectKind child{1, 2, 1, true, "C1"};
    Trio trio{"F1", father, mother, child};
};

}  // namespace trivexa
