#pragma once

#include <cstdint>

#include "core/subject.h"
#include "core/trio.h"

namespace trivexa {

// The trio of family F1: father D1 (male), mother M1 (female) and the case C1 (male), with
// `pseudocontrols` pseudocontrols named as a run names them.
struct TrioFixture {
    explicit TrioFixture(std::uint32_t pseudocontrols = 0) { addPseudocontrols(trio, pseudocontrols); }
    TrioFixture(const TrioFixture&) = delete;
    TrioFixture& operator=(const TrioFixture&) = delete;

    Subject father{0, 0, 1, false, "D1"};
    Subject mother{0, 0, 2, false, "M1"};
    Subject child{1, 2, 1, true, "C1"};
    Trio trio{"F1", father, mother, child};
};

}  // namespace trivexa
