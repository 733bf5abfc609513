/*
 * Numbers keys through three structures kept in step: text_ holds the key bytes, entries_ locates
 * each key there with its number, and slots_ is a linear-probing hash table pointing at entries.
 * Lookups hash the key, let slotOf find its slot and read the entry; insert grows the slots if
 * needed, then fills all three. Nothing is ever removed, so a probe may stop at the first empty
 * slot.
 */
#include "core/number_table.h"

namespace trivexa {
namespace {
// FNV-1a over the key's bytes, mixed so that keys differing only in their last digits spread well;
// 32 bits are plenty for the slots of up to 2^32 keys.
std::uint32_t hashOf(std::string_view key) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return std::uint32_t(hash >> 32);
}

inline std::uint64_t slotContent(std::uint32_t hash, std::size_t index) {
    // The + 1 keeps a used slot nonzero even for hash 0 and index 0.
    return std::uint64_t(hash) << 32 | std::uint64_t(index + 1);
}
inline std::uint32_t hashIn(std::uint64_t content) { return std::uint32_t(content >> 32); }
inline std::uint32_t indexIn(std::uint64_t content) { return std::uint32_t(content); }
}  // namespace

NumberTable::NumberTable(std::initializer_list<std::pair<std::string, std::uint32_t>> entries) {
    // A repeated key keeps its first number.
    for (const auto& [key, number] : entries)
        if (!find(key)) insert(key, hashOf(key), number);
}

std::size_t NumberTable::slotOf(std::string_view key, std::uint32_t hash) const {
    // The slot count is a power of two (16, then doubled), so the mask acts as a modulo. slots_
    // must not be empty here.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t content = slots_[slot];
        if (content == 0) return slot;
        if (hashIn(content) == hash && keyAt(entries_[indexIn(content) - 1]) == key) return slot;
    }
}

void NumberTable::grow() {
    // At most half the slots are used, so every search ends soon at an empty slot.
    std::vector<std::uint64_t> slots(slots_.empty() ? 16 : 2 * slots_.size(), 0);
    const std::size_t mask = slots.size() - 1;
    for (const std::uint64_t content : slots_) {
        if (content == 0) continue;
        // Recorded keys differ, so the stored hash places an entry again without comparing texts.
        std::size_t slot = hashIn(content) & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = content;
    }
    slots_.swap(slots);
}

void NumberTable::insert(std::string_view key, std::uint32_t hash, std::uint32_t number) {
    // Growing comes before slotOf because it moves the slots. With 16 slots the 9th key makes 18 >
    // 16 and doubles them to 32.
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const std::size_t slot = slotOf(key, hash);
    slots_[slot] = slotContent(hash, entries_.size());
    // The offset is the size of text_ before the append, so this must precede it.
    entries_.push_back({text_.size(), std::uint32_t(key.size()), number});
    text_.append(key);
}

std::uint32_t NumberTable::numberFor(std::string_view key) {
    const std::uint32_t hash = hashOf(key);
    if (!slots_.empty())
        if (const std::uint64_t content = slots_[slotOf(key, hash)]; content != 0)
            return entries_[indexIn(content) - 1].number;
    const std::uint32_t number = std::uint32_t(entries_.size() + 1);
    insert(key, hash, number);
    return number;
}

void NumberTable::prefetch(std::string_view key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hashOf(key) & (slots_.size() - 1)]);
}

std::optional<std::uint32_t> NumberTable::find(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t content = slots_[slotOf(key, hashOf(key))];
    if (content == 0) return std::nullopt;
    return entries_[indexIn(content) - 1].number;
}

std::optional<std::string_view> NumberTable::keyOf(std::uint32_t number) const {
    // Numbered by numberFor, the entry of number n is the n-th.
    if (number >= 1 && number <= entries_.size() && entries_[number - 1].number == number)
        return keyAt(entries_[number - 1]);
    // A table built from a list may hold its numbers in another order, so every entry is searched.
    for (const Entry& entry : entries_)
        if (entry.number == number) return keyAt(entry);
    return std::nullopt;
}

bool NumberTable::operator==(const NumberTable& other) const {
    if (size() != other.size()) return false;
    // Keys are distinct and the sizes match, so checking one direction is enough; a missing key
    // compares unequal.
    for (const Entry& entry : entries_)
        if (other.find(keyAt(entry)) != entry.number) return false;
    return true;
}

}  // namespace trivexa
