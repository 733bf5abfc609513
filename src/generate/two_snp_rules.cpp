#include "pedigree/trio.h"

// Not built yet.
void Trio::makePseudocontrolsTwoSnps(bool, std::ostream&, int&, int&) {}
