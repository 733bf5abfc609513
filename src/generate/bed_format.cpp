#include "app/pedigree_data.h"

// Not built yet.
void PedigreeData::readGenotype(Subject&, std::int32_t) {}
void PedigreeData::skipGenotype() {}
