#include "core/numbering.h"

#include <sys/mman.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace trivexa {
namespace {
using Slots = HashSlots;
static_assert(std::endian::native == std::endian::little, "entries hold an ID's bytes in the order of their words");

std::uint64_t load64(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
std::uint32_t load32(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
// The `length` (at most 8) bytes from `at` as a word, zero after them: two overlapping loads or three
// bytes instead of a loop.
std::uint64_t loadPadded(const char* at, std::size_t length) {
    if (length >= 8) return load64(at);
    if (length >= 4) return load32(at) | std::uint64_t(load32(at + length - 4)) << 8 * (length - 4);
    if (length == 0) return 0;
    const auto byte = [at](std::size_t k) { return std::uint64_t(static_cast<unsigned char>(at[k])) << 8 * k; };
    return byte(0) | byte(length / 2) | byte(length - 1);
}
// Whether a byte of `word` is "-".
bool holdsDash(std::uint64_t word) {
    const std::uint64_t x = word ^ 0x2D2D2D2D2D2D2D2Dull;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// The hash mixed, so that IDs differing only in their last digits spread well.
std::uint32_t finish(std::uint64_t hash) {
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 32;
    return std::uint32_t(hash);
}

inline std::uint64_t slotContent(std::uint32_t hash, std::uint32_t number) {
    return std::uint64_t(hash) << 32 | number;
}
inline std::uint32_t hashIn(std::uint64_t content) { return std::uint32_t(content >> 32); }
inline std::uint32_t numberIn(std::uint64_t content) { return std::uint32_t(content); }

// The slot of the entry that `matches` (called with a number whose slot has the same hash), or the
// empty slot where it would go. The slots are never full.
template <class Matches>
std::size_t findSlot(const Slots& slots, std::uint32_t hash, Matches matches) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t content = slots[slot];
        if (content == 0 || (hashIn(content) == hash && matches(numberIn(content)))) return slot;
    }
}

// The number in the first slot from `slot` on that holds `hash`, or 0 at an empty slot: the entry that a
// search would compare first (a different entry of the same hash is rare).
std::uint32_t firstNumberOf(const Slots& slots, std::size_t slot, std::uint32_t hash) {
    const std::size_t mask = slots.size() - 1;
    for (;; slot = (slot + 1) & mask) {
        const std::uint64_t content = slots[slot];
        if (content == 0) return 0;
        if (hashIn(content) == hash) return numberIn(content);
    }
}

// Makes room for `entries` entries: at most three quarters of the slots are used, so that every search
// ends soon at an empty slot.
void reserveSlots(Slots& slots, std::size_t entries) {
    if (4 * entries <= 3 * slots.size()) return;
    std::size_t size = slots.empty() ? 16 : 2 * slots.size();
    while (4 * entries > 3 * size) size *= 2;
    Slots grown(size);
    const std::size_t mask = grown.size() - 1;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::uint64_t content = slots[k];
        if (content == 0) continue;
        std::size_t slot = hashIn(content) & mask;
        while (grown[slot] != 0) slot = (slot + 1) & mask;
        grown[slot] = content;
    }
    slots = std::move(grown);
}
// Makes room for one more entry.
void reserveSlot(Slots& slots, std::size_t entries) { reserveSlots(slots, entries + 1); }
}  // namespace

HashSlots::HashSlots(std::size_t size) : size_(size) {
    const std::size_t bytes = size * sizeof(std::uint64_t);
    if (bytes < kHugePageBytes) {
        slots_ = static_cast<std::uint64_t*>(std::calloc(size, sizeof(std::uint64_t)));
        if (slots_ == nullptr) throw std::bad_alloc();
        return;
    }
    // Mapped with a huge page's room to spare, so that the table can start on a huge page's boundary.
    void* mapped = mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (at + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    if (aligned > at) munmap(mapped, aligned - at);
    munmap(reinterpret_cast<void*>(aligned + bytes), at + kHugePageBytes - aligned);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    slots_ = reinterpret_cast<std::uint64_t*>(aligned);
    mapped_ = true;
    // Its slots are used at random from the start: every page is soon needed.
    populateAhead(slots_, bytes);
}

HashSlots::~HashSlots() {
    if (mapped_) munmap(slots_, size_ * sizeof(std::uint64_t));
    else std::free(slots_);
}

Numbering::Id Numbering::idOf(std::string_view text) {
    Id id;
    id.text = text;
    const char* bytes = text.data();
    const std::size_t length = text.size();
    std::uint64_t hash = 0x243F6A8885A308D3ull ^ length;
    bool dash = false;
    const auto add = [&](std::size_t at, std::uint64_t word) {
        if (at < 16) id.words[at / 8] = word;
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 31;
        dash = dash || holdsDash(word);
    };
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) add(at, load64(bytes + at));
    if (at < length) add(at, loadPadded(bytes + at, length - at));
    id.hash = hash;
    id.hasDash = dash;
    return id;
}

std::uint32_t Numbering::familyHash(const Id& familyId) { return finish(familyId.hash); }
std::uint32_t Numbering::keyHash(const Id& familyId, const Id& individualId) {
    return finish(familyId.hash ^ individualId.hash * 0x9E3779B97F4A7C15ull);
}

std::string_view Numbering::Entry::text(std::size_t lengthAt) const {
    const unsigned char length = static_cast<unsigned char>(bytes()[lengthAt]);
    if (length != kLong) return {bytes() + lengthAt + 1, length};
    const char* kept = reinterpret_cast<const char*>(words[1]);
    return {kept + sizeof(std::uint32_t), load32(kept)};
}

Numbering::Family Numbering::familyEntry(const Id& familyId, const char* kept) {
    Family entry;
    const std::size_t length = familyId.text.size();
    if (length <= Family::kShort) {
        entry.words[0] = length | familyId.words[0] << 8;
        entry.words[1] = familyId.words[0] >> 56 | familyId.words[1] << 8;
    } else {
        entry.words[0] = kLong;
        entry.words[1] = reinterpret_cast<std::uintptr_t>(kept);
    }
    return entry;
}

Numbering::Key Numbering::keyEntry(std::uint32_t pedigreeNumber, const Id& individualId, const char* kept) {
    Key entry;
    const std::size_t length = individualId.text.size();
    if (length <= Key::kShort) {
        entry.words[0] = pedigreeNumber | std::uint64_t(length) << 32 | individualId.words[0] << 40;
        entry.words[1] = individualId.words[0] >> 24 | individualId.words[1] << 40;
    } else {
        entry.words[0] = pedigreeNumber | std::uint64_t(kLong) << 32;
        entry.words[1] = reinterpret_cast<std::uintptr_t>(kept);
    }
    return entry;
}

const char* Numbering::keepLong(std::string_view text) {
    char* kept = text_.room(sizeof(std::uint32_t) + text.size());
    const auto length = std::uint32_t(text.size());
    std::memcpy(kept, &length, sizeof length);
    std::memcpy(kept + sizeof length, text.data(), text.size());
    return kept;
}

std::uint32_t Numbering::pedigreeNumberFor(const Id& familyId) {
    const std::uint32_t hash = familyHash(familyId);
    reserveSlot(familySlots_, families_.size());
    const Family wanted = familyEntry(familyId);
    const std::size_t slot = findSlot(familySlots_, hash, entryIs(families_, wanted, familyId.text, 0));
    if (familySlots_[slot] != 0) return numberIn(familySlots_[slot]);
    const std::uint32_t number = std::uint32_t(families_.size() + 1);
    families_.push_back(familyId.text.size() <= Family::kShort ? wanted
                                                                : familyEntry(familyId, keepLong(familyId.text)));
    familySlots_[slot] = slotContent(hash, number);
    return number;
}

std::optional<std::uint32_t> Numbering::findPedigree(const Id& familyId) const {
    if (familySlots_.empty()) return std::nullopt;
    const Family wanted = familyEntry(familyId);
    const std::uint64_t content =
        familySlots_[findSlot(familySlots_, familyHash(familyId), entryIs(families_, wanted, familyId.text, 0))];
    if (content == 0) return std::nullopt;
    return numberIn(content);
}

std::optional<std::uint32_t> Numbering::findKey(std::uint32_t pedigreeNumber, const Id& familyId,
                                                const Id& individualId) const {
    if (keySlots_.empty()) return std::nullopt;
    const Key wanted = keyEntry(pedigreeNumber, individualId);
    const std::uint64_t content = keySlots_[findSlot(keySlots_, keyHash(familyId, individualId),
                                                     entryIs(keys_, wanted, individualId.text, 4))];
    if (content == 0) return std::nullopt;
    return numberIn(content);
}

std::optional<std::uint32_t> Numbering::findSubject(std::string_view key) const {
    for (std::size_t at = key.find('-'); at != std::string_view::npos; at = key.find('-', at + 1)) {
        const Id familyId = idOf(key.substr(0, at));
        const auto family = findPedigree(familyId);
        if (!family) continue;
        if (const auto found = findKey(*family, familyId, idOf(key.substr(at + 1)))) return found;
    }
    return std::nullopt;
}

std::uint32_t Numbering::subjectNumberFor(std::uint32_t pedigreeNumber, const Id& familyId, const Id& individualId) {
    // With one "-" in the key text, the record's own split is the only one.
    if (familyId.hasDash || individualId.hasDash)
        if (const auto found = findSubject(subjectKey(familyId.text, individualId.text))) return *found;
    const std::uint32_t hash = keyHash(familyId, individualId);
    reserveSlot(keySlots_, keys_.size());
    const Key wanted = keyEntry(pedigreeNumber, individualId);
    const std::size_t slot = findSlot(keySlots_, hash, entryIs(keys_, wanted, individualId.text, 4));
    if (keySlots_[slot] != 0) return numberIn(keySlots_[slot]);
    const std::uint32_t number = std::uint32_t(keys_.size() + 1);
    keys_.push_back(individualId.text.size() <= Key::kShort
                        ? wanted
                        : keyEntry(pedigreeNumber, individualId, keepLong(individualId.text)));
    keySlots_[slot] = slotContent(hash, number);
    return number;
}

std::optional<std::string> Numbering::keyOf(std::uint32_t subjectNumber) const {
    if (subjectNumber == 0 || subjectNumber > keys_.size()) return std::nullopt;
    const Key& key = keys_[subjectNumber - 1];
    return subjectKey(familyIdOf(key.pedigreeNumber()), key.id());
}

std::string_view Numbering::individualIdOf(std::uint32_t subjectNumber, std::string_view familyId) {
    const Key& key = keys_[subjectNumber - 1];
    const std::string_view keyFamily = familyIdOf(key.pedigreeNumber());
    // The key text is keyFamily-id and also familyId-(the wanted ID): the wanted ID is a tail of the
    // key's when familyId is at least as long; else it is built, which only keys whose texts hold a
    // further "-" need. A short ID lives in its entry, which goes with the tables: it is kept apart.
    if (familyId.size() >= keyFamily.size()) {
        const std::string_view tail = key.id().substr(familyId.size() - keyFamily.size());
        return key.id().size() <= Key::kShort ? text_.keep(tail) : tail;
    }
    return text_.keep(subjectKey(keyFamily, key.id()).substr(familyId.size() + 1));
}

std::string_view Numbering::individualIdOf(std::uint32_t subjectNumber, std::uint32_t pedigreeNumber) {
    const Key& key = keys_[subjectNumber - 1];
    if (key.pedigreeNumber() != pedigreeNumber) return individualIdOf(subjectNumber, familyIdOf(pedigreeNumber));
    return key.id().size() <= Key::kShort ? text_.keep(key.id()) : key.id();
}

void Numbering::reserve(std::size_t families, std::size_t keys) {
    reserveSlots(familySlots_, families);
    reserveSlots(keySlots_, keys);
}

void Numbering::releaseLookups() {
    familySlots_ = Slots();
    keySlots_ = Slots();
}

void Numbering::releaseTables() {
    Numbering emptied;
    emptied.text_ = std::move(text_);
    emptied.keptFamilies_ = std::move(keptFamilies_);
    emptied.keptFamilies_.push_back(std::move(families_));
    *this = std::move(emptied);
}

void Numbering::prefetchPedigree(const Id& familyId, Fetch step) const {
    if (familySlots_.empty()) return;
    const std::uint32_t hash = familyHash(familyId);
    const std::size_t mask = familySlots_.size() - 1;
    const std::size_t slot = hash & mask;
    if (step == Fetch::Slot) {
        // A search may go on to the next cache line of slots.
        __builtin_prefetch(&familySlots_[slot]);
        __builtin_prefetch(&familySlots_[(slot + 8) & mask]);
        return;
    }
    if (const std::uint32_t number = firstNumberOf(familySlots_, slot, hash)) __builtin_prefetch(&families_[number - 1]);
}

void Numbering::prefetchSubject(const Id& familyId, const Id& individualId, Fetch step) const {
    if (keySlots_.empty()) return;
    const std::uint32_t hash = keyHash(familyId, individualId);
    const std::size_t mask = keySlots_.size() - 1;
    const std::size_t slot = hash & mask;
    if (step == Fetch::Slot) {
        __builtin_prefetch(&keySlots_[slot]);
        __builtin_prefetch(&keySlots_[(slot + 8) & mask]);
        return;
    }
    if (const std::uint32_t number = firstNumberOf(keySlots_, slot, hash)) __builtin_prefetch(&keys_[number - 1]);
}

}  // namespace trivexa
