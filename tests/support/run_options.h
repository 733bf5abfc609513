#pragma once

#include <cstdint>

#include "core/option_record.h"

namespace trivexa {

// The options of a run with `pseudocontrolsPerTrio` and the CEPG choice; an interaction run chooses
// SNPs 1 and 2.
inline Options runOptions(std::uint32_t pseudocontrolsPerTrio = 1, bool cepg = false, bool interaction = false) {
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
