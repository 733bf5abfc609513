#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_store.h"

namespace trivexa {

// The slots of a hash table of the numbering, a power of two of them, each 0 (empty) or a 64-bit
// content. A large table is memory mapped on huge pages, which comes zero (unlike allocateLarge's),
// and is made present ahead, since its slots are used at random from the start.
class HashSlots {
public:
    HashSlots() = default;
    explicit HashSlots(std::size_t size);
    HashSlots(HashSlots&& other) noexcept { swap(other); }
    HashSlots& operator=(HashSlots&& other) noexcept {
        HashSlots(std::move(other)).swap(*this);
        return *this;
    }
    ~HashSlots();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint64_t& operator[](std::size_t k) { return slots_[k]; }
    const std::uint64_t& operator[](std::size_t k) const { return slots_[k]; }

private:
    void swap(HashSlots& other) noexcept {
        std::swap(slots_, other.slots_);
        std::swap(size_, other.size_);
        std::swap(mapped_, other.mapped_);
    }
    std::uint64_t* slots_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;  // else allocated by malloc
};

// The key of a subject: family ID, "-", individual ID (F1 and 7 give F1-7).
inline std::string subjectKey(std::string_view familyId, std::string_view individualId) {
    std::string key;
    key.reserve(familyId.size() + 1 + individualId.size());
    return key.append(familyId).append(1, '-').append(individualId);
}

// The two numberings of the input files, in order of first mention: family ID -> pedigree number, and
// subject key (family ID, "-", individual ID) -> subject number. A key not yet present gets the next
// number (the count plus one).
//
// A family of a million-family study has a few keys, all with its family ID, so a key is held as its
// pedigree number and its individual ID: each family ID is kept once, and a record's keys are found by
// one family look-up (done once for the consecutive records of a family) and a look-up of each
// individual ID. Two key texts are still one key whatever their parts: "A-B" + "-" + "C" and "A" + "-" +
// "B-C" are both A-B-C, so a key whose text holds another "-" is looked for at every "-" of its text.
//
// Every family whose ID begins a key was numbered in the record that first used the key, so the
// families are exactly the pedigree numbers given out.
class Numbering {
public:
    // A family or individual ID with what a look-up needs of it, read from its bytes in one pass: its
    // hash, whether it holds a "-", and for a short ID its bytes as two words (zero after the text),
    // from which a table entry is built and compared without another read of the text.
    struct Id {
        std::string_view text;
        std::uint64_t hash = 0;
        std::uint64_t words[2] = {0, 0};  // the first 16 bytes, for a text of at most 16
        bool hasDash = false;
    };
    static Id idOf(std::string_view text);

    // The pedigree number of `familyId`, numbered now when new.
    std::uint32_t pedigreeNumberFor(std::string_view familyId) { return pedigreeNumberFor(idOf(familyId)); }
    std::uint32_t pedigreeNumberFor(const Id& familyId);
    std::optional<std::uint32_t> findPedigree(std::string_view familyId) const { return findPedigree(idOf(familyId)); }
    // The family ID of a pedigree number that was given out; the text lasts as long as the numbering.
    std::string_view familyIdOf(std::uint32_t pedigreeNumber) const { return families_[pedigreeNumber - 1].text(); }
    std::size_t pedigreeCount() const { return families_.size(); }

    // The subject number of the key of `individualId` in the family of `pedigreeNumber` (given out by
    // pedigreeNumberFor), numbered now when new.
    std::uint32_t subjectNumberFor(std::uint32_t pedigreeNumber, std::string_view individualId) {
        return subjectNumberFor(pedigreeNumber, idOf(familyIdOf(pedigreeNumber)), idOf(individualId));
    }
    // The same with the family's ID (that of `pedigreeNumber`) and the individual ID read already.
    std::uint32_t subjectNumberFor(std::uint32_t pedigreeNumber, const Id& familyId, const Id& individualId);
    // The subject number of a whole key text: the text split at each of its "-" into a family ID that
    // was numbered and an individual ID.
    std::optional<std::uint32_t> findSubject(std::string_view key) const;
    // The key text of a subject number, or nothing when no key has that number.
    std::optional<std::string> keyOf(std::uint32_t subjectNumber) const;
    std::size_t subjectCount() const { return keys_.size(); }

    // The individual ID of a key with this number as a record of the family `familyId` names it (the
    // key text without the family ID and its "-"); the text lasts as long as the numbering, and as
    // long as its texts once the tables are released.
    std::string_view individualIdOf(std::uint32_t subjectNumber, std::string_view familyId);
    // The same for a record of the family of `pedigreeNumber`: the key's own individual ID when the key
    // is held under that number, found without a look at the family.
    std::string_view individualIdOf(std::uint32_t subjectNumber, std::uint32_t pedigreeNumber);

    // Makes room in the tables for `families` families and `keys` keys in all, so that they need not
    // grow on the way there.
    void reserve(std::size_t families, std::size_t keys);

    // Frees the tables that find families and keys: no number can be asked for any more, while those
    // given out can still be named.
    void releaseLookups();
    // Frees every table: the numbering is then empty, while the texts of the family and individual IDs
    // that it handed out stay valid (as views of the map's pedigrees and trios do) until it goes.
    void releaseTables();

    // Start fetching the memory that numbering this family or key will look at; no effect on the
    // numbers. A look-up reads its table slot, then the entry of the number found there, which holds a
    // short ID's text: each a memory access far from the last. Fetching the slots of a batch of records
    // (Fetch::Slot), then, once they have arrived, the entries they name (Fetch::Entry), makes the
    // accesses of the batch overlap instead of following each other. The key's hash is that of its
    // family's ID and its individual ID, so every fetch of a record can start before its family is
    // numbered.
    enum class Fetch { Slot, Entry };
    void prefetchPedigree(const Id& familyId, Fetch step) const;
    void prefetchSubject(const Id& familyId, const Id& individualId, Fetch step) const;
    // Start fetching the entry that individualIdOf(subjectNumber, ...) reads; no effect on the numbers.
    void prefetchKey(std::uint32_t subjectNumber) const { __builtin_prefetch(&keys_[subjectNumber - 1]); }

private:
    // A family or a key as 16 bytes, so that one look at an entry finds it. The first byte of a family
    // (the fifth of a key, after its pedigree number) is the ID's length and the bytes after it the ID,
    // zero after its end, when the ID is short (at most 15 bytes for a family, 11 for a key); a longer
    // ID has kLong there, and its last 8 bytes point to the ID's length (4 bytes) and text, kept in the
    // text store. An entry built from an Id compares with a stored one as two words.
    struct alignas(16) Entry {
        std::uint64_t words[2];
        const char* bytes() const { return reinterpret_cast<const char*>(words); }
        std::string_view text(std::size_t lengthAt) const;
    };
    static constexpr unsigned char kLong = 0xFF;
    struct Family : Entry {
        static constexpr std::size_t kShort = 15;
        std::string_view text() const { return Entry::text(0); }
    };
    struct Key : Entry {
        static constexpr std::size_t kShort = 11;
        std::uint32_t pedigreeNumber() const { return std::uint32_t(words[0]); }
        std::string_view id() const { return Entry::text(4); }
    };
    // The entries that `familyId` and the key of `individualId` in `pedigreeNumber` are stored as; a
    // long ID's pointer is left 0 (a search compares its text) unless `kept` gives its kept text.
    static Family familyEntry(const Id& familyId, const char* kept = nullptr);
    static Key keyEntry(std::uint32_t pedigreeNumber, const Id& individualId, const char* kept = nullptr);
    // A long ID's length and text in the text store, as a long entry points to them.
    const char* keepLong(std::string_view text);

    // A table's slots, a power of two of them (none before the first entry). Slot content: the hash in
    // the high half (a search compares entries of matching hashes only), the number in the low half; 0
    // is an empty slot.
    using Slots = HashSlots;
    static std::uint32_t familyHash(const Id& familyId);
    static std::uint32_t keyHash(const Id& familyId, const Id& individualId);

    std::optional<std::uint32_t> findPedigree(const Id& familyId) const;
    std::optional<std::uint32_t> findKey(std::uint32_t pedigreeNumber, const Id& familyId, const Id& individualId) const;
    // The test of a table search: whether entry number `number` is the one looked for.
    template <class Entries, class Wanted>
    static auto entryIs(const Entries& entries, const Wanted& wanted, std::string_view text, std::size_t lengthAt) {
        return [&entries, &wanted, text, lengthAt](std::uint32_t number) {
            const auto& entry = entries[number - 1];
            if (entry.words[0] != wanted.words[0]) return false;
            return wanted.bytes()[lengthAt] == char(kLong) ? static_cast<const Entry&>(entry).text(lengthAt) == text
                                                           : entry.words[1] == wanted.words[1];
        };
    }

    TextStore text_;
    // Blocks of 2 MB: the entries of a study of millions are looked at far apart.
    static constexpr unsigned kEntryBlockBits = 17;
    BlockArray<Family, kEntryBlockBits> families_;
    Slots familySlots_;
    BlockArray<Key, kEntryBlockBits> keys_;
    Slots keySlots_;
    // The families' entries once the tables are released: they hold the short family IDs handed out.
    std::vector<BlockArray<Family, kEntryBlockBits>> keptFamilies_;
};

}  // namespace trivexa
