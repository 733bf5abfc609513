#include "core/pedigree.h"

#include <algorithm>

#include "core/report.h"

namespace trivexa {

PedigreeSubjects::const_iterator PedigreeSubjects::find(std::uint32_t number) const {
    const std::uint32_t* found = std::lower_bound(
        first_, first_ + count_, number,
        [this](std::uint32_t record, std::uint32_t n) { return map_->record(record).number < n; });
    if (found != first_ + count_ && map_->record(*found).number == number) return {found, map_};
    return end();
}

Subject& Pedigree::getSubject(std::uint32_t subjectNumber) const {
    const auto found = subjects.find(subjectNumber);
    // The message names no subject (two texts back to back, the empty name between them); tests pin it.
    if (found == subjects.end()) fail("Error: subject  not found in pedigree!\n");
    return *found->second;
}

Subject& PedigreeMap::addSubject(std::uint32_t pedigreeNumber, std::string_view familyId, std::uint32_t subjectNumber,
                                 std::uint32_t fatherNumber, std::uint32_t motherNumber, std::int32_t sex,
                                 bool affected) {
    if (places_.size() < pedigreeNumber) {
        while (places_.size() < pedigreeNumber) places_.push_back(Place());
        named_.resize(pedigreeNumber);
    }
    // The places of a million pedigrees are a far memory access each, the bits of which are named a
    // near one: a place is only written when its pedigree gets its family ID.
    if (!named_[pedigreeNumber - 1] && !familyId.empty()) {
        named_[pedigreeNumber - 1] = true;
        places_[pedigreeNumber - 1].familyId = familyId;
    }
    // The record's index is the position of its code in every block of the input .bed.
    const std::uint32_t recordIndex = std::uint32_t(recordPedigree_.size());
    recordPedigree_.push_back(pedigreeNumber);
    Subject& subject = store_->push_back(Subject(subjectNumber, fatherNumber, motherNumber, sex, affected));
    subject.recordIndex = recordIndex;
    return subject;
}

void PedigreeMap::groupSubjects() {
    // Counting sort of the record indices by pedigree number, which keeps record order within a
    // pedigree. The counts, then the next free place of each pedigree, are a compact array of their own:
    // the records of a file in no order reach it at random, and it is a sixth of the places' size.
    // The array sorted into is filled at random: its pages are made present while the records are
    // counted.
    entries_ = LargeArray<std::uint32_t>(recordPedigree_.size());
    populateAhead(entries_.data(), entries_.size() * sizeof(std::uint32_t));
    LargeArray<std::uint32_t> next(places_.size());
    std::fill_n(next.data(), next.size(), 0);
    for (std::size_t record = 0; record < recordPedigree_.size(); ++record) ++next[recordPedigree_[record] - 1];
    std::uint32_t first = 0;
    for (std::size_t p = 0; p < places_.size(); ++p) {
        places_[p].first = first;
        first += next[p];
        next[p] = places_[p].first;
    }
    for (std::uint32_t record = 0; record < recordPedigree_.size(); ++record)
        entries_[next[recordPedigree_[record] - 1]++] = record;
    for (std::size_t p = 0; p < places_.size(); ++p) places_[p].count = next[p] - places_[p].first;
    next = LargeArray<std::uint32_t>();

    // Within a pedigree by subject number; records are usually numbered upwards, so the stretch is
    // mostly in order already. Of equal numbers the last record (the last in record order) stays.
    const auto number = [this](std::uint32_t record) { return (*store_)[record].number; };
    const auto byNumber = [&number](std::uint32_t a, std::uint32_t b) { return number(a) < number(b); };
    // The subjects of a file in no order stand far apart: those of the records some way ahead are
    // fetched while a pedigree is sorted, so that the accesses overlap.
    constexpr std::size_t kAhead = 32;
    std::size_t fetched = 0;
    pedigrees_ = 0;
    for (std::size_t p = 0; p < places_.size(); ++p) {
        Place& place = places_[p];
        if (place.count == 0) continue;
        ++pedigrees_;
        for (const std::size_t upTo = std::min(entries_.size(), place.first + place.count + kAhead); fetched < upTo;
             ++fetched)
            __builtin_prefetch(&(*store_)[entries_[fetched]]);
        std::uint32_t* begin = entries_.data() + place.first;
        std::uint32_t* end = begin + place.count;
        if (!std::is_sorted(begin, end, byNumber)) std::stable_sort(begin, end, byNumber);
        std::uint32_t* kept = begin;
        for (std::uint32_t* at = begin; at != end; ++at) {
            if (at + 1 != end && number(at[1]) == number(*at)) continue;
            *kept++ = *at;
        }
        place.count = std::uint32_t(kept - begin);
    }
}

}  // namespace trivexa
