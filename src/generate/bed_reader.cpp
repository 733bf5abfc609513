#include <cstdlib>

#include "app/pedigree_data.h"
#include "generate/bed_format.h"

// Not built yet.
void PedigreeData::readGenotype(Subject&, std::int32_t) {}
void PedigreeData::skipGenotype() {}
[[noreturn]] void bedReadError() { std::abort(); }
