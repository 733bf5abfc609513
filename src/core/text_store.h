#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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
        char* kept = room(text.size());
        std::memcpy(kept, text.data(), text.size());
        return {kept, text.size()};
    }

    // Room for `size` bytes (more than 0) that stays as long as the store, for a text the caller writes.
    char* room(std::size_t size) {
        if (size > free_) {
            // Past the first blocks, a study of millions of IDs: its texts are looked at far apart, and
            // blocks on huge pages spare the address translations.
            const bool large = blocks_.size() >= kSmallBlocks && size <= kLargeBlockBytes / 4;
            const std::size_t blockBytes = large ? kLargeBlockBytes : kBlockBytes;
            const std::size_t bytes = size > blockBytes / 4 ? size : blockBytes;
            char* block = large ? static_cast<char*>(std::aligned_alloc(kLargeBlockBytes, bytes))
                                : static_cast<char*>(std::malloc(bytes));
            if (block == nullptr) throw std::bad_alloc();
            if (large) madvise(block, bytes, MADV_HUGEPAGE);
            blocks_.emplace_back(block);
            next_ = block;
            free_ = bytes;
        }
        char* kept = next_;
        next_ += size;
        free_ -= size;
        return kept;
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
    static constexpr std::size_t kSmallBlocks = 8;
    static constexpr std::size_t kLargeBlockBytes = std::size_t(1) << 21;
    struct Free {
        void operator()(char* block) const { std::free(block); }
    };
    std::vector<std::unique_ptr<char, Free>> blocks_;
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
