#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trivexa {

// Key text -> number, the numbering of subjects and families in order of first mention. Studies of a
// million families have millions of keys, so the keys live back to back in one text and an open
// hash table of entry indices finds them: a few bytes per key besides its text, no allocation per key,
// and nothing to release one by one. A number stands for one key, so no order of keys is needed.
class NumberTable {
public:
    NumberTable() = default;
    // A table holding these keys under these numbers.
    NumberTable(std::initializer_list<std::pair<std::string, std::uint32_t>> entries);

    // The number of `key`; a new key is recorded with the next number (the size plus one).
    std::uint32_t numberFor(std::string_view key);
    // The number of `key`, or nothing when it is not recorded.
    std::optional<std::uint32_t> find(std::string_view key) const;
    // The key recorded under `number`, or nothing.
    std::optional<std::string_view> keyOf(std::uint32_t number) const;
    std::size_t size() const { return entries_.size(); }
    // Starts fetching the table memory that a search for `key` will look at first; no effect on the
    // contents.
    void prefetch(std::string_view key) const;

    // The same keys under the same numbers.
    bool operator==(const NumberTable& other) const;

private:
    struct Entry {
        std::uint64_t offset;  // of the key in text_
        std::uint32_t length;
        std::uint32_t number;
    };
    std::string_view keyAt(const Entry& entry) const { return {text_.data() + entry.offset, entry.length}; }
    // The slot of `key`: the one holding it or the empty one where it would go.
    std::size_t slotOf(std::string_view key, std::uint32_t hash) const;
    void insert(std::string_view key, std::uint32_t hash, std::uint32_t number);
    void grow();

    std::string text_;
    std::vector<Entry> entries_;
    // Entry index + 1 in the low half, 0 for an empty slot; the key's hash in the high half, so that a
    // search looks at the entries of matching hashes only.
    std::vector<std::uint64_t> slots_;
};

}  // namespace trivexa
