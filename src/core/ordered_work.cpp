#include "core/ordered_work.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Items are taken under the take lock: one thread at a time claims the next item, waits for its slot
// and calls `take`, so items are taken in order and only the holder of that lock ever waits for a slot.
// Each thread waits only for what it needs: a worker is woken by a freed slot, the consumer by a made
// item, and one notification suffices for each, since one thread waits for it. Stopping wakes both. A
// waiting worker is woken once a quarter of the ring is free, not at its own slot: the consumer then
// wakes a thread once for several items, and the workers pass the take lock on among themselves.
//
// A stop (a failed write or an exception on any thread) ends every wait and lets no worker take
// another item; the workers are joined, and then the exception is rethrown or the stop returned.

namespace trivexa {
namespace {

class WorkRun {
public:
    explicit WorkRun(const OrderedWork& work)
        : w_(work), slots_(std::max<std::size_t>(work.slots, 1)), last_(work.items), made_(slots_, 0) {}

    bool run() {
        std::vector<std::thread> pool;
        try {
            startWorkers(pool, unsigned(std::min<std::uint64_t>(w_.workers, w_.items)));
            consumeInOrder(pool.empty());
        } catch (...) {
            stop(std::current_exception());
        }
        return finish(pool);
    }

private:
    std::size_t slotOf(std::uint64_t item) const { return std::size_t(item % slots_); }

    void startWorkers(std::vector<std::thread>& pool, unsigned workers) {
        pool.reserve(workers);
        for (unsigned k = 0; k < workers; ++k) {
            try {
                pool.emplace_back([this] { workerLoop(); });
            } catch (const std::system_error&) {
                return;  // as many workers as the system allows
            }
        }
    }

    // The worker loop: item after item until none is left or the run stops.
    void workerLoop() {
        try {
            const OrderedWork::Make make = w_.newMaker();
            while (makeOne(make)) {
            }
        } catch (...) {
            stop(std::current_exception());
        }
    }

    // Takes the next item and makes it; false when none is left or the run stopped.
    bool makeOne(const OrderedWork::Make& make) {
        std::uint64_t item;
        {
            const std::lock_guard taking(takeMutex_);
            if (!claim(item)) return false;
            if (w_.take && !w_.take(item, slotOf(item))) {
                const std::lock_guard lock(mutex_);
                last_ = item + 1;
            }
        }
        make(item, slotOf(item));
        {
            const std::lock_guard lock(mutex_);
            made_[slotOf(item)] = 1;
        }
        itemMade_.notify_one();
        return true;
    }

    // Claims the next item once its slot is free; false when none is left or the run stopped. Called
    // under the take lock.
    bool claim(std::uint64_t& item) {
        std::unique_lock lock(mutex_);
        item = next_;
        if (stopped_ || item >= last_) return false;
        // The slot is free once the item made there before has been consumed. A taker that has to wait
        // is woken only once a few more slots are free too, so that the consumer wakes a thread once
        // for several items rather than for each (a wake-up costs the consumer more than a write of a
        // small item). The items before this one are all taken, so the consumer gets that far.
        if (item >= consumed_ + slots_) {
            wakeAt_ = item + 1 - slots_ + (slots_ - 1) / 4;
            slotFreed_.wait(lock, [&] { return stopped_ || consumed_ >= wakeAt_; });
            wakeAt_ = kNobody;
        }
        if (stopped_) return false;
        ++next_;
        return true;
    }

    // The ordered consumer, on the calling thread: the items in order, each slot freed after its item
    // is consumed. `alone`: no worker runs, so each item is made here first.
    void consumeInOrder(bool alone) {
        const OrderedWork::Make own = alone ? w_.newMaker() : OrderedWork::Make();
        for (std::uint64_t item = 0;; ++item) {
            if (alone) makeOne(own);
            if (!waitForItem(item)) return;
            if (!w_.consume(item, slotOf(item))) {
                consumerStopped_ = true;
                stop(nullptr);
                return;
            }
            bool wake;
            {
                const std::lock_guard lock(mutex_);
                made_[slotOf(item)] = 0;
                ++consumed_;
                wake = consumed_ == wakeAt_;
            }
            if (wake) slotFreed_.notify_one();
        }
    }

    // Waits until `item` is made; false after the last item or when the run stopped.
    bool waitForItem(std::uint64_t item) {
        std::unique_lock lock(mutex_);
        itemMade_.wait(lock, [&] { return stopped_ || item >= last_ || made_[slotOf(item)]; });
        return !stopped_ && item < last_;
    }

    // Stops the run, keeping the first exception, and wakes every wait.
    void stop(std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex_);
            if (error && !failure_) failure_ = error;
            stopped_ = true;
        }
        slotFreed_.notify_all();
        itemMade_.notify_all();
    }

    // The ending: no worker takes another item, every worker is joined, and then the first exception is
    // rethrown or the consumer's stop returned.
    bool finish(std::vector<std::thread>& pool) {
        stop(nullptr);
        for (std::thread& thread : pool) thread.join();
        if (failure_) std::rethrow_exception(failure_);
        return !consumerStopped_;
    }

    const OrderedWork& w_;
    const std::size_t slots_;

    std::mutex takeMutex_;  // held while an item is claimed and taken
    std::mutex mutex_;      // guards the fields below
    std::condition_variable slotFreed_;
    std::condition_variable itemMade_;
    std::uint64_t next_ = 0;      // the next item to take
    std::uint64_t last_;          // one past the last item
    std::uint64_t consumed_ = 0;  // items consumed
    // The count of items consumed at which the waiting taker is to be woken; kNobody when none waits.
    static constexpr std::uint64_t kNobody = ~std::uint64_t(0);
    std::uint64_t wakeAt_ = kNobody;
    std::vector<char> made_;      // per slot: its item is made and not yet consumed
    bool stopped_ = false;
    std::exception_ptr failure_;

    bool consumerStopped_ = false;  // the calling thread's alone
};

}  // namespace

bool OrderedWork::run() const {
    if (items == 0) return true;
    WorkRun workRun(*this);
    return workRun.run();
}

}  // namespace trivexa
