#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <ostream>
#include <vector>

namespace trivexa {

// A buffer of text whose growth leaves the new bytes as they are instead of zeroing them: they are
// written at once.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};
using TextBuffer = std::vector<char, UninitialisedAllocator<char>>;

// Makes the texts of groups 0, 1, ... on worker threads and writes them to a stream strictly in group
// order (an ordered work ring, core/ordered_work.h). Each worker takes the next group and makes its
// text; the calling thread writes the texts as they are done, which frees their slots. At most
// `threads` + 2 texts exist at a time.
struct OrderedWriter {
    std::size_t groups = 0;
    unsigned threads = 1;
    // The bytes each slot's buffer is given at the start, so that it seldom grows.
    std::size_t slotBytes = 0;
    // Gives each worker its own maker, which appends the text of a group to a buffer; a maker may keep
    // scratch memory of its own but must only read shared state.
    std::function<std::function<void(std::size_t group, TextBuffer& text)>()> newMaker;
    // Called on the calling thread after each group has been written, with the groups written so far.
    std::function<void(std::size_t written)> afterGroup;

    // Writes every group to `out`. False when the stream was in a failed state after a write: the run
    // stops there. An exception on any thread stops it and is rethrown here after the workers ended.
    bool run(std::ostream& out) const;
};

}  // namespace trivexa
