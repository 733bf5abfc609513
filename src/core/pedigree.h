#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/number_table.h"
#include "core/subject.h"
#include "core/trio.h"

namespace trivexa {

// A family's subjects by subject number: (number, subject) entries in one array sorted by number, which
// a family of a few subjects keeps in one small allocation instead of one node per subject.
class PedigreeSubjects {
public:
    using value_type = std::pair<std::uint32_t, Subject*>;
    using const_iterator = std::vector<value_type>::const_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const_iterator find(std::uint32_t number) const {
        const auto found = lowerBound(number);
        return found != entries_.end() && found->first == number ? found : entries_.end();
    }

    // Stores `subject` under `number`, replacing any subject stored there.
    void put(std::uint32_t number, Subject* subject) {
        // The usual family, father, mother and child, fills its first allocation.
        if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 3 : 2 * entries_.size());
        // Records usually number their subjects upwards: the entry goes to the end then.
        if (entries_.empty() || entries_.back().first < number) {
            entries_.emplace_back(number, subject);
            return;
        }
        const auto found = lowerBound(number);
        if (found != entries_.end() && found->first == number) found->second = subject;
        else entries_.emplace(found, number, subject);
    }

private:
    std::vector<value_type>::iterator lowerBound(std::uint32_t number) {
        return std::lower_bound(entries_.begin(), entries_.end(), number,
                                [](const value_type& entry, std::uint32_t n) { return entry.first < n; });
    }
    const_iterator lowerBound(std::uint32_t number) const {
        return std::lower_bound(entries_.begin(), entries_.end(), number,
                                [](const value_type& entry, std::uint32_t n) { return entry.first < n; });
    }

    std::vector<value_type> entries_;
};

// One family of the family file: its subjects by subject number.
class Pedigree {
public:
    Pedigree(std::uint32_t number, std::string familyId) : number(number), familyId(std::move(familyId)) {}

    // The subject with this number; a number the pedigree does not hold is a fatal error.
    Subject& getSubject(std::uint32_t subjectNumber) const;

    std::uint32_t number;
    std::string familyId;
    // Iterated by ascending subject number. A later record with the same key replaces the entry.
    PedigreeSubjects subjects;
};

// The pedigrees by pedigree number, walked by ascending number, and the subjects they hold. Pedigree
// numbers are dense (1, 2, ... in order of first mention), so a pedigree stands at place number - 1 of
// one array; a number given only to a family of the proband file leaves its place empty. Every subject
// ever added lives as long as the map, the replaced ones included (the family-file subject list still
// refers to them); family-file subjects are made in blocks, not one allocation each.
class PedigreeMap {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<std::uint32_t, const Pedigree&>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(const std::deque<Pedigree>* slots, std::size_t index) : slots_(slots), index_(index) { skip(); }
        value_type operator*() const { return {(*slots_)[index_].number, (*slots_)[index_]}; }
        const_iterator& operator++() {
            ++index_;
            skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        void skip() {
            while (index_ < slots_->size() && (*slots_)[index_].number == 0) ++index_;
        }
        const std::deque<Pedigree>* slots_ = nullptr;
        std::size_t index_ = 0;
    };

    PedigreeMap() = default;
    PedigreeMap(const PedigreeMap&) = delete;
    PedigreeMap& operator=(const PedigreeMap&) = delete;
    PedigreeMap(PedigreeMap&&) = default;
    PedigreeMap& operator=(PedigreeMap&&) = default;

    const_iterator begin() const { return const_iterator(&slots_, 0); }
    const_iterator end() const { return const_iterator(&slots_, slots_.size()); }
    // The number of pedigrees.
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The pedigree with this number, or null.
    const Pedigree* find(std::uint32_t number) const {
        return number != 0 && number <= slots_.size() && slots_[number - 1].number != 0 ? &slots_[number - 1] : nullptr;
    }

    // Pedigree `number`, created (with `familyId`) on first use.
    Pedigree& pedigreeFor(std::uint32_t number, const std::string& familyId);

    // A new family-file subject.
    Subject& newSubject(std::uint32_t fatherNumber, std::uint32_t motherNumber, std::int32_t sex, bool affected,
                        const std::string& individualId);

private:
    // Deques, because a deque never moves its elements when it grows at its end: the trios refer to
    // the pedigrees' family IDs and to subjects, and the subject list and the pedigrees' entries point
    // at subjects, all taken while these still grow.
    std::deque<Pedigree> slots_;
    std::size_t size_ = 0;
    std::deque<Subject> subjects_;
};

// Puts `subject` (one of the map's subjects) into pedigree `pedigreeNumber`, creating that pedigree (with
// `familyId`) on first use; replaces any subject stored there under `subjectNumber`. Returns the subject.
Subject& addSubject(PedigreeMap& pedigrees, std::uint32_t subjectNumber, Subject& subject, std::uint32_t pedigreeNumber,
                    const std::string& familyId);

}  // namespace trivexa
