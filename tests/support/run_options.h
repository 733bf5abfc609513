#pragma once

#include <cstdint>
#include <ostream>

#include "core/option_record.h"

namespace trivexa {

// The "-pc" choices, short for the tables of cases.
constexpr PseudocontrolsPerTrio kPc1 = PseudocontrolsPerTrio::One;
constexpr PseudocontrolsPerTrio kPc3 = PseudocontrolsPerTrio::Three;
constexpr PseudocontrolsPerTrio kPc15 = PseudocontrolsPerTrio::Fifteen;
// A choice as its count, in test messages.
inline std::ostream& operator<<(std::ostream& out, PseudocontrolsPerTrio perTrio) { return out << numberOf(perTrio); }

// The options of a run with `pseudocontrolsPerTrio` and the CEPG choice; an interaction run chooses
// SNPs 1 and 2.
inline Options runOptions(PseudocontrolsPerTrio pseudocontrolsPerTrio = PseudocontrolsPerTrio::One, bool cepg = false,
                          bool interaction = false) {
    Options options;
    options.pseudocontrolsPerTrio = pseudocontrolsPerTrio;
    options.cepg = cepg;
    if (interaction) {
        options.snpNumber1 = 1;
        options.snpNumber2 = 2;
    }
    return options;
}

}  // namespace trivexa
