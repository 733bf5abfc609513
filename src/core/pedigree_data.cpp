/*
 * Forwards a key's numbering to the caller's table.
 */
#include "core/pedigree_data.h"

namespace trivexa {

// Takes `numbers` non-const, as the call may change it.
std::uint32_t numberFor(NumberTable& numbers, const std::string& key) { return numbers.numberFor(key); }

}  // namespace trivexa
