#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace trivexa {

// Items 0, 1, ... made on worker threads and consumed strictly in item order on the calling thread.
// Each item is made in a slot of a ring that the caller owns (item k in slot k % slots); an item takes
// its slot only after the item made there before it has been consumed, so at most `slots` items exist
// at a time and memory does not depend on the number of items.
//
// A worker takes the next item (`take`, called in item order and one thread at a time, so that an
// input can be read in order) and then makes it (`make`, on many threads at once). The consumer stops
// the run by returning false (a failed write); an exception on any thread stops it too and is rethrown
// by run on the calling thread after every worker has ended.
//
// No worker calls the error exit (`fail`, `exitWithError`, core/report.h), neither in `take` nor in
// a maker: it ends the process through std::exit, whose destructors would run under threads that still
// use the ring and its slots. A worker ends its part by returning false from `take` (the input ended)
// or by throwing; the calling thread decides after run returns, and only it fails.
struct OrderedWork {
    using Make = std::function<void(std::uint64_t item, std::size_t slot)>;

    // At most this many items; fewer when `take` declares an earlier item the last.
    std::uint64_t items = 0;
    // Worker threads, at most one per item; 0: none, the calling thread makes each item itself just
    // before consuming it, as it does when no thread can be started. Where the system allows fewer
    // threads, the run has as many as it allows.
    unsigned workers = 1;
    // The slots of the ring, at least 1.
    std::size_t slots = 1;
    // Called as item `item` is taken, before it is made; false makes it the last item (the input ended
    // early). Optional.
    std::function<bool(std::uint64_t item, std::size_t slot)> take;
    // Gives each making thread its own maker, which may keep scratch memory of its own but must only
    // read shared state.
    std::function<Make()> newMaker;
    // Called on the calling thread with each item in item order once it is made; false stops the run.
    std::function<bool(std::uint64_t item, std::size_t slot)> consume;

    // Makes and consumes every item. False when `consume` stopped the run.
    bool run() const;
};

}  // namespace trivexa
