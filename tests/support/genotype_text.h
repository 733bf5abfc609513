#pragma once

#include "core/genotype.h"

namespace trivexa {

// A genotype written as its number of second alleles ('0', '1', '2'), any other character for missing.
inline Genotype genotypeOfText(char code) {
    switch (code) {
    case '0': return {false, false};
    case '1': return {false, true};
    case '2': return {true, true};
    default: return kMissingGenotype;
    }
}

}  // namespace trivexa
