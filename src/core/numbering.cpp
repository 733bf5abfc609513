#include "core/numbering.h"

#include <cstring>

namespace trivexa {
namespace {
// FNV-1a over the bytes, then mixed, so that IDs differing only in their last digits spread well.
std::uint64_t textHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}
std::uint32_t finish(std::uint64_t hash) {
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 32;
    return std::uint32_t(hash);
}
std::uint32_t familyHash(std::string_view familyId) { return finish(textHash(familyId)); }
std::uint32_t keyHash(std::uint32_t pedigreeNumber, std::string_view individualId) {
    return finish(textHash(individualId) ^ (std::uint64_t(pedigreeNumber) * 0x9E3779B97F4A7C15ull));
}

inline std::uint64_t slotContent(std::uint32_t hash, std::uint32_t number) {
    return std::uint64_t(hash) << 32 | number;
}
inline std::uint32_t hashIn(std::uint64_t content) { return std::uint32_t(content >> 32); }
inline std::uint32_t numberIn(std::uint64_t content) { return std::uint32_t(content); }

// The slot of the entry that `matches` (called with a number whose slot has the same hash), or the
// empty slot where it would go. The slots are never full.
template <class Matches>
std::size_t findSlot(const std::vector<std::uint64_t>& slots, std::uint32_t hash, Matches matches) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t content = slots[slot];
        if (content == 0 || (hashIn(content) == hash && matches(numberIn(content)))) return slot;
    }
}

// Makes room for one more entry: at most three quarters of the slots are used, so that every search
// ends soon at an empty slot.
void reserveSlot(std::vector<std::uint64_t>& slots, std::size_t entries) {
    if (4 * (entries + 1) <= 3 * slots.size()) return;
    std::vector<std::uint64_t> grown(slots.empty() ? 16 : 2 * slots.size(), 0);
    const std::size_t mask = grown.size() - 1;
    for (const std::uint64_t content : slots) {
        if (content == 0) continue;
        std::size_t slot = hashIn(content) & mask;
        while (grown[slot] != 0) slot = (slot + 1) & mask;
        grown[slot] = content;
    }
    slots.swap(grown);
}
}  // namespace

std::uint32_t Numbering::pedigreeNumberFor(std::string_view familyId) {
    const std::uint32_t hash = familyHash(familyId);
    reserveSlot(familySlots_, families_.size());
    const std::size_t slot = findSlot(familySlots_, hash, familyIs(familyId));
    if (familySlots_[slot] != 0) return numberIn(familySlots_[slot]);
    const std::uint32_t number = std::uint32_t(families_.size() + 1);
    const std::string_view kept = text_.keep(familyId);
    families_.push_back({kept.data(), std::uint32_t(kept.size())});
    familySlots_[slot] = slotContent(hash, number);
    return number;
}

std::optional<std::uint32_t> Numbering::findPedigree(std::string_view familyId) const {
    if (familySlots_.empty()) return std::nullopt;
    const std::uint64_t content = familySlots_[findSlot(familySlots_, familyHash(familyId), familyIs(familyId))];
    if (content == 0) return std::nullopt;
    return numberIn(content);
}

std::optional<std::uint32_t> Numbering::findKey(std::uint32_t pedigreeNumber, std::string_view individualId,
                                                std::uint32_t hash) const {
    if (keySlots_.empty()) return std::nullopt;
    const std::uint64_t content = keySlots_[findSlot(keySlots_, hash, keyIs(pedigreeNumber, individualId))];
    if (content == 0) return std::nullopt;
    return numberIn(content);
}

std::optional<std::uint32_t> Numbering::findSubject(std::string_view key) const {
    for (std::size_t at = key.find('-'); at != std::string_view::npos; at = key.find('-', at + 1)) {
        const auto family = findPedigree(key.substr(0, at));
        if (!family) continue;
        const std::string_view individualId = key.substr(at + 1);
        if (const auto found = findKey(*family, individualId, keyHash(*family, individualId))) return found;
    }
    return std::nullopt;
}

std::uint32_t Numbering::subjectNumberFor(std::uint32_t pedigreeNumber, std::string_view individualId) {
    for (const Recent& recent : recent_)
        if (recent.pedigreeNumber == pedigreeNumber && recent.individualId == individualId) return recent.number;
    const auto [number, kept] = searchOrAdd(pedigreeNumber, individualId);
    if (!kept.empty()) {
        recent_[nextRecent_] = {pedigreeNumber, number, kept};
        nextRecent_ = (nextRecent_ + 1) % kRecent;
    }
    return number;
}

std::pair<std::uint32_t, std::string_view> Numbering::searchOrAdd(std::uint32_t pedigreeNumber,
                                                                  std::string_view individualId) {
    const std::uint32_t hash = keyHash(pedigreeNumber, individualId);
    const std::string_view familyId = familyIdOf(pedigreeNumber);
    // With one "-" in the key text, the record's own split is the only one.
    if (individualId.find('-') != std::string_view::npos || familyId.find('-') != std::string_view::npos) {
        // A key held under another family's number is not remembered as recent.
        if (const auto found = findSubject(subjectKey(familyId, individualId)))
            return {*found,
                    keys_[*found - 1].pedigreeNumber == pedigreeNumber ? keys_[*found - 1].id() : std::string_view()};
    }
    reserveSlot(keySlots_, keys_.size());
    const std::size_t slot = findSlot(keySlots_, hash, keyIs(pedigreeNumber, individualId));
    if (keySlots_[slot] != 0) {
        const std::uint32_t number = numberIn(keySlots_[slot]);
        return {number, keys_[number - 1].id()};
    }
    const std::uint32_t number = std::uint32_t(keys_.size() + 1);
    const std::string_view kept = text_.keep(individualId);
    keys_.push_back({kept.data(), std::uint32_t(kept.size()), pedigreeNumber});
    keySlots_[slot] = slotContent(hash, number);
    return {number, kept};
}

std::optional<std::string> Numbering::keyOf(std::uint32_t subjectNumber) const {
    if (subjectNumber == 0 || subjectNumber > keys_.size()) return std::nullopt;
    const Key& key = keys_[subjectNumber - 1];
    return subjectKey(familyIdOf(key.pedigreeNumber), key.id());
}

std::string_view Numbering::individualIdOf(std::uint32_t subjectNumber, std::string_view familyId) {
    const Key& key = keys_[subjectNumber - 1];
    const std::string_view keyFamily = familyIdOf(key.pedigreeNumber);
    // The key text is keyFamily-id and also familyId-(the wanted ID): the wanted ID is a tail of the
    // kept one when familyId is at least as long; else it is built, which only keys whose texts hold a
    // further "-" need.
    if (familyId.size() >= keyFamily.size()) return key.id().substr(familyId.size() - keyFamily.size());
    return text_.keep(subjectKey(keyFamily, key.id()).substr(familyId.size() + 1));
}

void Numbering::releaseLookups() {
    Slots().swap(familySlots_);
    Slots().swap(keySlots_);
    for (Recent& recent : recent_) recent = Recent();
}

void Numbering::releaseTables() {
    Numbering emptied;
    emptied.text_ = std::move(text_);
    *this = std::move(emptied);
}

namespace {
// The number in the first slot from `slot` on that holds `hash`, or 0 at an empty slot: the entry that a
// search would compare first (a different key of the same hash is rare).
std::uint32_t firstNumberOf(const std::vector<std::uint64_t>& slots, std::size_t slot, std::uint32_t hash) {
    const std::size_t mask = slots.size() - 1;
    for (;; slot = (slot + 1) & mask) {
        const std::uint64_t content = slots[slot];
        if (content == 0) return 0;
        if (hashIn(content) == hash) return numberIn(content);
    }
}
}  // namespace

void Numbering::prefetchPedigree(std::string_view familyId, Fetch step) const {
    if (familySlots_.empty()) return;
    const std::uint32_t hash = familyHash(familyId);
    const std::size_t slot = hash & (familySlots_.size() - 1);
    if (step == Fetch::Slot) {
        __builtin_prefetch(&familySlots_[slot]);
        __builtin_prefetch(&familySlots_[(slot + 8) & (familySlots_.size() - 1)]);
        return;
    }
    const std::uint32_t number = firstNumberOf(familySlots_, slot, hash);
    if (number == 0) return;
    if (step == Fetch::Entry) __builtin_prefetch(&families_[number - 1]);
    else __builtin_prefetch(families_[number - 1].familyId);
}

void Numbering::prefetchSubject(std::uint32_t pedigreeNumber, std::string_view individualId, Fetch step) const {
    if (keySlots_.empty()) return;
    const std::uint32_t hash = keyHash(pedigreeNumber, individualId);
    const std::size_t slot = hash & (keySlots_.size() - 1);
    if (step == Fetch::Slot) {
        // A search may go on to the next cache line of slots.
        __builtin_prefetch(&keySlots_[slot]);
        __builtin_prefetch(&keySlots_[(slot + 8) & (keySlots_.size() - 1)]);
        return;
    }
    const std::uint32_t number = firstNumberOf(keySlots_, slot, hash);
    if (number == 0) return;
    if (step == Fetch::Entry) __builtin_prefetch(&keys_[number - 1]);
    else __builtin_prefetch(keys_[number - 1].individualId);
}

}  // namespace trivexa
