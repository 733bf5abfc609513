#include "pedigree/trio.h"

// Not built yet.
void Trio::makePseudocontrolsOneSnp(std::int32_t, bool, std::ostream&, int&, int&) {}
