#pragma once

#include <cstdint>

#include "core/subject.h"
#include "core/trio.h"

namespace trivexa {

// The trio of family F1: father (subject 2, male), mother (3, female) and the case C1 (1, male), with
// `pseudocontrols` pseudocontrols named as a run names them.
struct TrioFixture {
    explicit TrioFixture(std::uint32_t pseudocontrols = 0) {
        trio.childId = "C1";
        addPseudocontrols(trio, pseudocontrols);
    }
    TrioFixture(const TrioFixture&) = delete;
    TrioFixture& operator=(const TrioFixture&) = delete;

    Subject father{2, 0, 0, 1, false};
    Subject mother{3, 0, 0, 2, false};
    Subject child{1, 2, 3, 1, true};
    Trio trio{"F1", father, mother, child};
};

}  // namespace trivexa
