#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace trivexa {

// The size of a huge page, the unit of the memory below.
inline constexpr std::size_t kHugePageBytes = std::size_t(1) << 21;

// Memory for an array of millions of entries that are looked at far apart (an entry block, a hash
// table): from 2 MB on, whole 2 MB pages on huge pages, which spare the address translations that
// each far access would cost on small pages. Freed by std::free (FreeMemory).
inline void* allocateLarge(std::size_t bytes) {
    void* memory = nullptr;
    if (bytes < kHugePageBytes) {
        memory = std::malloc(bytes);
    } else {
        bytes = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        memory = std::aligned_alloc(kHugePageBytes, bytes);
        if (memory != nullptr) madvise(memory, bytes, MADV_HUGEPAGE);
    }
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}
struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

// Makes the pages of fresh memory present on a thread of its own, while the caller goes on to fill the
// memory from its start: the kernel's work of giving a page (zeroing it) then overlaps the caller's
// instead of stopping it at each new page. It changes no byte: memory freed before it ends is left as it
// is. Without a thread to spare (a limit on the process), and for memory of less than a huge page,
// whose pages cost less than a thread, the pages are given as they are first used.
inline void populateAhead(void* memory, std::size_t bytes) {
    if (bytes < kHugePageBytes) return;
    try {
        // A huge page at a time: the address space's lock is held for each call, and the caller's own
        // mapping of memory (a large allocation) waits for it.
        std::thread([memory, bytes] {
            char* const start = static_cast<char*>(memory);
            for (std::size_t at = 0; at < bytes; at += kHugePageBytes)
                madvise(start + at, std::min(kHugePageBytes, bytes - at), MADV_POPULATE_WRITE);
        }).detach();
    } catch (const std::system_error&) {
    }
}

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
            const bool large = blocks_.size() >= kSmallBlocks && size <= kHugePageBytes / 4;
            const std::size_t blockBytes = large ? kHugePageBytes : kBlockBytes;
            const std::size_t bytes = size > blockBytes / 4 ? size : blockBytes;
            char* block = static_cast<char*>(large ? allocateLarge(bytes) : std::malloc(bytes));
            if (block == nullptr) throw std::bad_alloc();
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
    std::vector<std::unique_ptr<char, FreeMemory>> blocks_;
    char* next_ = nullptr;
    std::size_t free_ = 0;
};

// An array of a size fixed when it is made, of plain memory (allocateLarge): its elements are written
// before they are read.
template <class T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t size)
        : elements_(size == 0 ? nullptr : static_cast<T*>(allocateLarge(size * sizeof(T)))), size_(size) {}
    std::size_t size() const { return size_; }
    T* data() { return elements_.get(); }
    const T* data() const { return elements_.get(); }
    T& operator[](std::size_t k) { return elements_.get()[k]; }
    const T& operator[](std::size_t k) const { return elements_.get()[k]; }

private:
    std::unique_ptr<T, FreeMemory> elements_;
    std::size_t size_ = 0;
};

// An array that grows in blocks of 2^kBlockBits elements: growing never moves an element and never
// needs room for two copies, which matters for arrays of millions of entries. A block is plain memory
// (allocateLarge), written only where an element is added; choose kBlockBits so that a block is a
// whole number of 2 MB pages when the array is looked at far apart.
template <class T, unsigned kBlockBits = 14>
class BlockArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    std::size_t size() const { return size_; }
    T& operator[](std::size_t k) { return blocks_[k >> kBlockBits].get()[k & kMask]; }
    const T& operator[](std::size_t k) const { return blocks_[k >> kBlockBits].get()[k & kMask]; }
    T& push_back(const T& value) {
        if ((size_ & kMask) == 0) addBlock();
        T* slot = &(*this)[size_++];
        return *::new (static_cast<void*>(slot)) T(value);
    }

private:
    // The first block is plain memory whose small pages are given as its elements reach them, so that a
    // small study holds only the memory it uses; a second block tells of a large array, whose blocks are
    // then on huge pages and made present ahead. A block of one huge page is reached by its first
    // element as soon as it is made, so such an array makes the block after it too, made present while
    // this one is filled.
    void addBlock() {
        if (blocks_.empty()) {
            blocks_.emplace_back(static_cast<T*>(std::malloc(kBlockBytes)));
            if (blocks_.back() == nullptr) throw std::bad_alloc();
            return;
        }
        if (kBlockBytes > kHugePageBytes) {
            blocks_.emplace_back(static_cast<T*>(allocateLarge(kBlockBytes)));
            populateAhead(blocks_.back().get(), kBlockBytes);
            return;
        }
        if (spare_ == nullptr) spare_.reset(static_cast<T*>(allocateLarge(kBlockBytes)));
        std::unique_ptr<T, FreeMemory> next(static_cast<T*>(allocateLarge(kBlockBytes)));
        blocks_.push_back(std::move(spare_));
        spare_ = std::move(next);
        populateAhead(spare_.get(), kBlockBytes);
    }

    static constexpr std::size_t kMask = (std::size_t(1) << kBlockBits) - 1;
    static constexpr std::size_t kBlockBytes = (kMask + 1) * sizeof(T);
    std::vector<std::unique_ptr<T, FreeMemory>> blocks_;
    std::unique_ptr<T, FreeMemory> spare_;  // the next block of one huge page, made present ahead
    std::size_t size_ = 0;
};

}  // namespace trivexa
