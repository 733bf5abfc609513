#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace trivexa {

// A set of SNP numbers kept as ranges of consecutive numbers: the SNPs of a chromosome follow each
// other in a map, so the memory follows the number of changes of chromosome, not the number of SNPs.
class SnpRanges {
public:
    // Adds `snpNumber`, which is above every number added before.
    void add(std::uint32_t snpNumber) {
        if (!ranges_.empty() && ranges_.back().second + 1 == snpNumber) ++ranges_.back().second;
        else ranges_.emplace_back(snpNumber, snpNumber);
        ++count_;
    }
    bool contains(std::uint32_t snpNumber) const {
        // The first range that starts above `snpNumber`; the one before it may hold it.
        const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), snpNumber,
                                            [](std::uint32_t n, const Range& range) { return n < range.first; });
        return after != ranges_.begin() && snpNumber <= std::prev(after)->second;
    }
    std::uint32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    using Range = std::pair<std::uint32_t, std::uint32_t>;  // first and last number
    std::vector<Range> ranges_;
    std::uint32_t count_ = 0;
};

}  // namespace trivexa
