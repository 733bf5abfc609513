#include "output/ordered_writer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace trivexa {

namespace {
struct Slot {
    TextBuffer text;
    bool done = false;
};
}  // namespace

bool OrderedWriter::run(std::ostream& out) const {
    if (groups == 0) return bool(out);
    const unsigned workers = unsigned(std::max<std::size_t>(1, std::min<std::size_t>(threads, groups)));
    const std::size_t slots = std::min<std::size_t>(std::size_t(workers) + 2, groups);
    std::vector<Slot> ring(slots);
    for (Slot& slot : ring) slot.text.reserve(slotBytes);
    std::mutex mutex;  // guards the fields below and every slot's `done`
    // Workers wait for a free slot, the calling thread for the group it writes next; each is woken only
    // by what it waits for.
    std::condition_variable slotFreed;
    std::condition_variable groupDone;
    std::size_t next = 0;     // the next group to make
    std::size_t written = 0;  // groups written
    bool stop = false;
    std::exception_ptr error;

    const auto failWith = [&](std::exception_ptr thrown) {
        const std::lock_guard lock(mutex);
        if (!error) error = thrown;
        stop = true;
        slotFreed.notify_all();
        groupDone.notify_all();
    };
    // Takes the next group and makes its text; false when none is left or the run stopped.
    const auto makeOnce = [&](const std::function<void(std::size_t, TextBuffer&)>& make) {
        std::size_t group;
        {
            std::unique_lock lock(mutex);
            // The slot is free once the group that used it before has been written.
            slotFreed.wait(lock, [&] { return stop || next >= groups || next < written + slots; });
            if (stop || next >= groups) return false;
            group = next++;
            // The last group is taken: every other waiting worker can end.
            if (next == groups) slotFreed.notify_all();
        }
        Slot& slot = ring[group % slots];
        slot.text.clear();
        make(group, slot.text);
        {
            const std::lock_guard lock(mutex);
            slot.done = true;
        }
        groupDone.notify_one();
        return true;
    };
    const auto work = [&] {
        try {
            const auto make = newMaker();
            while (makeOnce(make)) {
            }
        } catch (...) {
            failWith(std::current_exception());
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (unsigned k = 0; k < workers; ++k) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // as many workers as the system allows
        }
    }
    // Without any worker the calling thread makes each group itself before writing it.
    std::function<void(std::size_t, TextBuffer&)> ownMaker;

    bool failed = false;
    try {
        if (pool.empty()) ownMaker = newMaker();
        for (std::size_t group = 0; group < groups; ++group) {
            if (pool.empty()) makeOnce(ownMaker);
            Slot& slot = ring[group % slots];
            {
                std::unique_lock lock(mutex);
                groupDone.wait(lock, [&] { return stop || slot.done; });
                if (stop) break;
            }
            out.write(slot.text.data(), std::streamsize(slot.text.size()));
            if (!out) {
                failed = true;
                const std::lock_guard lock(mutex);
                stop = true;
                slotFreed.notify_all();
                break;
            }
            if (afterGroup) afterGroup(group + 1);
            {
                const std::lock_guard lock(mutex);
                slot.done = false;
                ++written;
            }
            slotFreed.notify_one();
        }
    } catch (...) {
        failWith(std::current_exception());
    }
    {
        const std::lock_guard lock(mutex);
        stop = true;
    }
    slotFreed.notify_all();
    for (std::thread& thread : pool) thread.join();
    if (error) std::rethrow_exception(error);
    return !failed;
}

}  // namespace trivexa
