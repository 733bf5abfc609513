#include "output/ordered_writer.h"

#include <algorithm>
#include <vector>

#include "core/ordered_work.h"

// The groups are the items of an ordered work ring (core/ordered_work.h), each slot a text buffer.

namespace trivexa {

bool OrderedWriter::run(std::ostream& out) const {
    if (groups == 0) return bool(out);
    OrderedWork work;
    work.items = groups;
    work.workers = unsigned(std::max<std::size_t>(1, std::min<std::size_t>(threads, groups)));
    work.slots = std::min<std::size_t>(std::size_t(work.workers) + 2, groups);
    std::vector<TextBuffer> ring(work.slots);
    for (TextBuffer& text : ring) text.reserve(slotBytes);
    work.newMaker = [&]() -> OrderedWork::Make {
        return [&ring, make = newMaker()](std::uint64_t group, std::size_t slot) {
            ring[slot].clear();
            make(std::size_t(group), ring[slot]);
        };
    };
    // Only a failed write stops the run.
    work.consume = [&](std::uint64_t group, std::size_t slot) {
        out.write(ring[slot].data(), std::streamsize(ring[slot].size()));
        if (!out) return false;
        if (afterGroup) afterGroup(std::size_t(group) + 1);
        return true;
    };
    return work.run();
}

}  // namespace trivexa
