#include "app/pedigree_data.h"

// Not built yet.
void Trio::writeFamilyRecords(std::uint32_t, std::int32_t, bool, std::map<std::string, std::uint32_t>&, std::ostream&, bool) {}
void TrioList::reportCounts() const {}
