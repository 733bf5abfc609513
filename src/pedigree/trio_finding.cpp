#include "app/pedigree_data.h"

// Not built yet.
void PedigreeData::findTrios() {}
bool PedigreeData::findPedigreeTrios(const Pedigree&) { return false; }
std::unique_ptr<Trio> Pedigree::makeTrio(Subject&) const { return nullptr; }
