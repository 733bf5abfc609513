#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace trivexa {

// Keeps texts (family and individual IDs) for the rest of the run: each is copied into large blocks
// that never move, so a kept text is a view that stays valid as long as the store. Millions of short
// IDs thus cost their bytes and no allocation each.
class TextStore {
public:
    std::string_view keep(std::string_view text) {
        if (text.empty()) return {};
        if (text.size() > free_) {
            const std::size_t size = text.size() > kBlockBytes / 4 ? text.size() : kBlockBytes;
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            next_ = blocks_.back().get();
            free_ = size;
        }
        char* kept = next_;
        std::memcpy(kept, text.data(), text.size());
        next_ += text.size();
        free_ -= text.size();
        return {kept, text.size()};
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t free_ = 0;
};

// An array that grows in blocks of 2^kBlockBits elements: growing never moves an element and never
// needs room for two copies, which matters for arrays of millions of entries.
template <class T, unsigned kBlockBits = 14>
class BlockArray {
public:
    std::size_t size() const { return size_; }
    T& operator[](std::size_t k) { return blocks_[k >> kBlockBits][k & kMask]; }
    const T& operator[](std::size_t k) const { return blocks_[k >> kBlockBits][k & kMask]; }
    T& push_back(const T& value) {
        if ((size_ & kMask) == 0) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kMask + 1));
        T& slot = (*this)[size_++];
        slot = value;
        return slot;
    }

private:
    static constexpr std::size_t kMask = (std::size_t(1) << kBlockBits) - 1;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace trivexa
