#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_store.h"

namespace trivexa {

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
    // The pedigree number of `familyId`, numbered now when new.
    std::uint32_t pedigreeNumberFor(std::string_view familyId);
    std::optional<std::uint32_t> findPedigree(std::string_view familyId) const;
    // The family ID of a pedigree number that was given out; the text lasts as long as the numbering.
    std::string_view familyIdOf(std::uint32_t pedigreeNumber) const { return families_[pedigreeNumber - 1].text(); }
    std::size_t pedigreeCount() const { return families_.size(); }

    // The subject number of the key of `individualId` in the family of `pedigreeNumber` (given out by
    // pedigreeNumberFor), numbered now when new.
    std::uint32_t subjectNumberFor(std::uint32_t pedigreeNumber, std::string_view individualId);
    // The subject number of a whole key text: the text split at each of its "-" into a family ID that
    // was numbered and an individual ID.
    std::optional<std::uint32_t> findSubject(std::string_view key) const;
    // The key text of a subject number, or nothing when no key has that number.
    std::optional<std::string> keyOf(std::uint32_t subjectNumber) const;
    std::size_t subjectCount() const { return keys_.size(); }

    // The individual ID of a key with this number as a record of the family `familyId` names it (the
    // key text without the family ID and its "-"); the text lasts as long as the numbering.
    std::string_view individualIdOf(std::uint32_t subjectNumber, std::string_view familyId);

    // Frees the tables that find families and keys: no number can be asked for any more, while those
    // given out can still be named.
    void releaseLookups();
    // Frees every table: the numbering is then empty, while the texts of the family and individual IDs
    // that it handed out stay valid (as views of the map's pedigrees and trios do) until it goes.
    void releaseTables();

    // Start fetching the memory that numbering this family or key will look at; no effect on the
    // numbers. A look-up reads its table slot, then the entry of the number found there, then the
    // entry's ID text, each a memory access far from the last: fetching them for a batch of records one
    // step at a time (every slot, then every entry, then every text), each step after the memory of the
    // one before has arrived, makes the accesses of the batch overlap instead of following each other.
    enum class Fetch { Slot, Entry, Text };
    void prefetchPedigree(std::string_view familyId, Fetch step = Fetch::Slot) const;
    void prefetchSubject(std::uint32_t pedigreeNumber, std::string_view individualId, Fetch step = Fetch::Slot) const;
    // Start fetching the entry that individualIdOf(subjectNumber, ...) reads; no effect on the numbers.
    void prefetchKey(std::uint32_t subjectNumber) const { __builtin_prefetch(&keys_[subjectNumber - 1]); }

private:
    // Plain records, so that a new block of them is not written before use.
    struct Family {
        const char* familyId;
        std::uint32_t length;
        std::string_view text() const { return {familyId, length}; }
    };
    struct Key {
        const char* individualId;
        std::uint32_t length;
        std::uint32_t pedigreeNumber;
        std::string_view id() const { return {individualId, length}; }
    };

    // Slot content: the hash in the high half (a search compares texts of matching hashes only), the
    // number in the low half; 0 is an empty slot.
    using Slots = std::vector<std::uint64_t>;

    std::optional<std::uint32_t> findKey(std::uint32_t pedigreeNumber, std::string_view individualId,
                                         std::uint32_t hash) const;
    // The test of a key-table search: whether key number `number` is `individualId` of that family.
    auto keyIs(std::uint32_t pedigreeNumber, std::string_view individualId) const {
        return [this, pedigreeNumber, individualId](std::uint32_t number) {
            const Key& key = keys_[number - 1];
            return key.pedigreeNumber == pedigreeNumber && key.id() == individualId;
        };
    }
    // The same for the family table.
    auto familyIs(std::string_view familyId) const {
        return [this, familyId](std::uint32_t number) { return familyIdOf(number) == familyId; };
    }
    // The number of the key and the kept text of its individual ID (empty when the key is held under
    // another family's number), searched for in the whole table and added when new.
    std::pair<std::uint32_t, std::string_view> searchOrAdd(std::uint32_t pedigreeNumber, std::string_view individualId);

    // The keys numbered last: a family's records usually follow each other and name each other's keys,
    // which are then found here without a search of the whole table.
    struct Recent {
        std::uint32_t pedigreeNumber = 0;
        std::uint32_t number = 0;
        std::string_view individualId;
    };
    static constexpr std::size_t kRecent = 8;

    TextStore text_;
    Recent recent_[kRecent];
    std::size_t nextRecent_ = 0;
    BlockArray<Family> families_;
    Slots familySlots_;
    BlockArray<Key> keys_;
    Slots keySlots_;
};

}  // namespace trivexa
