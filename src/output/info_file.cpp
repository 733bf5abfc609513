#include "app/pedigree_data.h"

// Not built yet.
void Trio::collectInfoGenotypes(std::int32_t) {}
void Trio::writeInfoLines(std::ostream&, const AlleleNames&, bool, bool, bool) const {}
void TrioList::writeInfoFile(const std::string&, const AlleleNames&, bool, bool, bool) const {}
