#include "app/pedigree_data.h"

// Not built yet.
void PedigreeData::readFamilyFile() {}
