#include "core/pedigree_data.h"

namespace trivexa {

std::uint32_t numberFor(std::map<std::string, std::uint32_t>& numbers, const std::string& key) {
    auto [it, inserted] = numbers.try_emplace(key, std::uint32_t(numbers.size() + 1));
    return it->second;
}

}  // namespace trivexa
