#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/subject.h"
#include "core/text_store.h"

namespace trivexa {

class PedigreeMap;

// A family's subjects by ascending subject number, as (number, subject) pairs: a view into its map.
class PedigreeSubjects {
public:
    using value_type = std::pair<std::uint32_t, Subject*>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = PedigreeSubjects::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        // What `->` gives: the pair, held by value.
        struct Arrow {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };

        const_iterator() = default;
        const_iterator(const std::uint32_t* at, const PedigreeMap* map) : at_(at), map_(map) {}
        value_type operator*() const;
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class PedigreeSubjects;
        const std::uint32_t* at_ = nullptr;
        const PedigreeMap* map_ = nullptr;
    };

    PedigreeSubjects() = default;
    PedigreeSubjects(const std::uint32_t* first, std::size_t count, const PedigreeMap* map)
        : first_(first), count_(count), map_(map) {}

    const_iterator begin() const { return {first_, map_}; }
    const_iterator end() const { return {first_ + count_, map_}; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The entry with this subject number, or end().
    const_iterator find(std::uint32_t number) const;

private:
    const std::uint32_t* first_ = nullptr;  // record indices, by ascending subject number
    std::size_t count_ = 0;
    const PedigreeMap* map_ = nullptr;
};

// One family of the family file: its number, its family ID and its subjects by subject number.
struct Pedigree {
    std::uint32_t number = 0;
    std::string_view familyId;  // as given to the map
    // Iterated by ascending subject number. A later record with the same key replaced the entry.
    PedigreeSubjects subjects;

    // The subject with this number; a number the pedigree does not hold is a fatal error.
    Subject& getSubject(std::uint32_t subjectNumber) const;
};

// The family-file subjects, one per record in record order (the order of the codes in every block of
// the input .bed), and the pedigrees that hold them by pedigree number, walked by ascending number.
//
// A study of a million families has millions of records, so nothing here is allocated per record or
// per family: the subjects are made in blocks, and each record leaves its pedigree number in an array
// beside them. Once the records are added,
// groupSubjects() sorts the record indices by pedigree and subject number into one array, of which
// each pedigree holds a stretch; for a family of the usual layout that is a count and a copy. Pedigree
// numbers are dense (1, 2, ... in order of first mention), so a pedigree stands at place number - 1; a
// number given only to a family of the proband file leaves its place empty.
//
// The subjects stay where they are made until the map goes (blocks never move when the store grows):
// the trios point at them. A subject that a later record replaced in its pedigree stays in record
// order.
class PedigreeMap {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<std::uint32_t, Pedigree>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(const PedigreeMap* map, std::size_t index) : map_(map), index_(index) { skip(); }
        value_type operator*() const {
            const Pedigree pedigree = map_->pedigreeAt(index_);
            return {pedigree.number, pedigree};
        }
        const_iterator& operator++() {
            ++index_;
            skip();
            map_->fetchSubjects(index_ + kAhead);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        // A walk fetches the subjects of the pedigree this many places ahead: in a file in no order a
        // pedigree's subjects stand far apart, and the accesses of the pedigrees between overlap.
        static constexpr std::size_t kAhead = 16;
        void skip() {
            while (index_ < map_->places_.size() && map_->places_[index_].count == 0) ++index_;
        }
        const PedigreeMap* map_ = nullptr;
        std::size_t index_ = 0;
    };

    PedigreeMap() : store_(std::make_unique<Store>()) {}
    PedigreeMap(const PedigreeMap&) = delete;
    PedigreeMap& operator=(const PedigreeMap&) = delete;
    PedigreeMap(PedigreeMap&&) = default;
    PedigreeMap& operator=(PedigreeMap&&) = default;

    // Makes the subject of the next record (the record index is its place in record order) and puts it
    // into pedigree `pedigreeNumber` under `subjectNumber`; the pedigree is made with `familyId` by its
    // first record, a text that must last as long as the map (the numbering keeps the family IDs for
    // the run). Takes effect in the pedigrees at the next groupSubjects().
    Subject& addSubject(std::uint32_t pedigreeNumber, std::string_view familyId, std::uint32_t subjectNumber,
                        std::uint32_t fatherNumber, std::uint32_t motherNumber, std::int32_t sex, bool affected);
    // Puts every subject added so far into its pedigree, by ascending subject number; of the records
    // with the same subject number in a pedigree the last one stays.
    void groupSubjects();

    // The pedigrees, as of the last groupSubjects().
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, places_.size()); }
    std::size_t size() const { return pedigrees_; }
    bool empty() const { return pedigrees_ == 0; }
    // The pedigree with this number, or nothing.
    std::optional<Pedigree> find(std::uint32_t number) const {
        if (number == 0 || number > places_.size() || places_[number - 1].count == 0) return std::nullopt;
        return pedigreeAt(number - 1);
    }

    // Calls `visit` with the number of subjects of each pedigree, by ascending number, without a look
    // at the subjects (a walk of the pedigrees fetches those ahead).
    template <class Visit>
    void forEachPedigreeSize(Visit visit) const {
        for (std::size_t p = 0; p < places_.size(); ++p)
            if (places_[p].count != 0) visit(std::size_t(places_[p].count));
    }

    // The subjects in record order.
    std::size_t recordCount() const { return recordPedigree_.size(); }
    Subject& record(std::size_t index) const { return (*store_)[index]; }

private:
    // Where the subjects live, in record order; behind a pointer, since a const map still hands out its
    // subjects.
    using Store = BlockArray<Subject, 19>;
    struct Place {
        std::string_view familyId;
        std::uint32_t first = 0;  // of its record indices in entries_
        std::uint32_t count = 0;  // 0: no pedigree has this number
    };

    // Starts fetching the subjects of the pedigree at `index`, if any; no effect on the map.
    void fetchSubjects(std::size_t index) const {
        if (index >= places_.size()) return;
        const Place& place = places_[index];
        for (std::uint32_t k = 0; k < place.count; ++k) {
            const Subject* subject = &(*store_)[entries_[place.first + k]];
            __builtin_prefetch(subject);
            // A loop that only fetches has no effect the compiler must keep: the empty statement that
            // takes the address keeps it.
            asm volatile("" : : "r"(subject));
        }
    }

    Pedigree pedigreeAt(std::size_t index) const {
        const Place& place = places_[index];
        return {std::uint32_t(index + 1), place.familyId,
                PedigreeSubjects(entries_.data() + place.first, place.count, this)};
    }

    std::unique_ptr<Store> store_;
    BlockArray<std::uint32_t, 19> recordPedigree_;  // by record index
    // By pedigree number - 1, in blocks: a million places are never copied as they grow.
    BlockArray<Place, 18> places_;
    std::vector<bool> named_;                   // by pedigree number - 1: whether the place has its family ID
    LargeArray<std::uint32_t> entries_;         // record indices grouped by pedigree
    std::size_t pedigrees_ = 0;
};

inline PedigreeSubjects::value_type PedigreeSubjects::const_iterator::operator*() const {
    Subject& subject = map_->record(*at_);
    return {subject.number, &subject};
}

// The proband table: for each pedigree number of the proband file, the subject numbers of its probands.
using ProbandTable = std::map<std::uint32_t, std::set<std::uint32_t>>;

}  // namespace trivexa
