#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/ordered_work.h"
#include "support/ends_in_time.h"

// The ordered work ring alone, with many more items than slots, so that every slot is taken over and
// over: the consumer sees every item in order and whole, no item takes a slot before the item there
// before it has been consumed, items are taken in order one at a time, and every stop ends the run.

using namespace trivexa;

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(20);

// An item's content: a few words that its maker writes one by one, so that two items made in one slot
// at once, or an item consumed before it is made, show as a wrong content.
constexpr std::size_t kWords = 16;
std::uint64_t wordOf(std::uint64_t item, std::size_t k) { return item * 1000003 + k; }

// One run with everything it touches, kept alive by whoever holds it longest: the test, or the thread
// of a run that did not end in time.
struct RingRun {
    OrderedWork work;
    std::vector<std::vector<std::uint64_t>> ring;
    std::thread::id caller;
    bool finished = false;  // run() returned true
    std::exception_ptr error;
    std::atomic<std::uint64_t> taken{0};
    std::atomic<std::uint64_t> consumed{0};
    std::atomic<std::uint64_t> takenEarly{0};   // taken before the slot's item before it was consumed
    std::atomic<std::uint64_t> outOfOrder{0};   // taken out of item order or by two threads at once
    std::atomic<std::uint64_t> sharedMaker{0};  // one maker called on two threads
    std::atomic<std::uint64_t> madeByCaller{0};
    std::atomic<int> taking{0};
    std::atomic<int> making{0};
    std::vector<std::uint64_t> consumedItems;  // the consumer's alone
    std::uint64_t wrongContent = 0;            // the consumer's alone

    RingRun(std::uint64_t items, unsigned workers, std::size_t slots) : ring(slots, std::vector<std::uint64_t>(kWords)) {
        work.items = items;
        work.workers = workers;
        work.slots = slots;
        work.take = [this](std::uint64_t item, std::size_t slot) {
            if (taking++ != 0 || taken++ != item) ++outOfOrder;
            // The item before it in this slot is `item - slots`, consumed as the count passes it.
            if (slot != item % ring.size() || (item >= ring.size() && consumed < item - ring.size() + 1))
                ++takenEarly;
            --taking;
            return true;
        };
        work.newMaker = [this]() -> OrderedWork::Make {
            return [this, owner = std::thread::id()](std::uint64_t item, std::size_t slot) mutable {
                ++making;
                if (owner == std::thread::id()) owner = std::this_thread::get_id();
                if (owner != std::this_thread::get_id()) ++sharedMaker;
                if (owner == caller) ++madeByCaller;
                for (std::size_t k = 0; k < kWords; ++k) ring[slot][k] = wordOf(item, k);
                --making;
            };
        };
        work.consume = [this](std::uint64_t item, std::size_t slot) {
            consumedItems.push_back(item);
            for (std::size_t k = 0; k < kWords; ++k)
                if (ring[slot][k] != wordOf(item, k)) ++wrongContent;
            ++consumed;
            return true;
        };
    }
};

testing::AssertionResult endsInTime(const std::shared_ptr<RingRun>& run) {
    return ::endsInTime(
        [run] {
            run->caller = std::this_thread::get_id();
            try {
                run->finished = run->work.run();
            } catch (...) {
                run->error = std::current_exception();
            }
        },
        kTimeLimit);
}

std::vector<std::uint64_t> itemsUpTo(std::uint64_t last) {
    std::vector<std::uint64_t> items;
    for (std::uint64_t k = 0; k <= last; ++k) items.push_back(k);
    return items;
}

struct OrderCase {
    unsigned workers;
    std::size_t slots;
    bool laggingConsumer;  // the consumer sleeps after every item; otherwise some items are slow to make
};

std::string caseName(const OrderCase& c) {
    return "workers" + std::to_string(c.workers) + "_slots" + std::to_string(c.slots) +
           (c.laggingConsumer ? "_laggingConsumer" : "_unevenMakers");
}

void PrintTo(const OrderCase& c, std::ostream* out) { *out << caseName(c); }

std::vector<OrderCase> orderCases() {
    std::vector<OrderCase> cases;
    // One slot, two, and the tool's number: one per worker and two more (each number once).
    for (const unsigned workers : {0u, 1u, 2u, 3u, 8u, 33u})
        for (const std::size_t slots : std::set<std::size_t>{1, 2, std::size_t(workers) + 2})
            for (const bool lagging : {false, true}) cases.push_back({workers, slots, lagging});
    return cases;
}

class OrderedWorkOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderedWorkOrder, ConsumesEveryItemInOrderAndReusesASlotOnlyOnceItIsFree) {
    const OrderCase& c = GetParam();
    const std::uint64_t items = 150;
    auto run = std::make_shared<RingRun>(items, c.workers, c.slots);
    const auto consume = run->work.consume;
    const auto newMaker = run->work.newMaker;
    if (c.laggingConsumer) {
        run->work.consume = [consume](std::uint64_t item, std::size_t slot) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return consume(item, slot);
        };
    } else {
        // Now and then a slow item, so that later items are made before earlier ones.
        run->work.newMaker = [newMaker]() -> OrderedWork::Make {
            return [make = newMaker()](std::uint64_t item, std::size_t slot) {
                if (item % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(300));
                make(item, slot);
            };
        };
    }

    const testing::AssertionResult ended = endsInTime(run);
    // Looked at first: a slot taken too early can also make the run hang.
    EXPECT_EQ(run->takenEarly, 0u) << "an item took its slot before the item there before it was consumed";
    ASSERT_TRUE(ended);
    ASSERT_FALSE(run->error);
    EXPECT_TRUE(run->finished);
    EXPECT_EQ(run->consumedItems, itemsUpTo(items - 1));
    EXPECT_EQ(run->wrongContent, 0u);
    EXPECT_EQ(run->outOfOrder, 0u);
    EXPECT_EQ(run->sharedMaker, 0u);
    // Without workers the calling thread makes every item; with them, none.
    EXPECT_EQ(run->madeByCaller, c.workers == 0 ? items : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedWorkOrder, testing::ValuesIn(orderCases()),
                         [](const testing::TestParamInfo<OrderCase>& info) { return caseName(info.param); });

TEST(OrderedWork, NoItemsCallsNothing) {
    auto run = std::make_shared<RingRun>(0, 4, 3);
    run->work.newMaker = nullptr;  // calling it would throw
    ASSERT_TRUE(endsInTime(run));
    EXPECT_FALSE(run->error);
    EXPECT_TRUE(run->finished);
    EXPECT_EQ(run->taken, 0u);
}

// The two early ends: an item taken as the last (the input ended) ends the run after it is consumed; a
// consumer that stops (a failed write) ends it at once, and run says so.
TEST(OrderedWork, AnItemTakenAsTheLastOrAConsumerThatStopsEndsTheRunThere) {
    const std::size_t slots = 3;
    for (const bool consumerStops : {false, true})
        for (const unsigned workers : {0u, 1u, 2u, 8u, 33u})
            for (const std::uint64_t at : {0u, 6u, 199u}) {
                SCOPED_TRACE(std::string(consumerStops ? "consumer stops" : "last taken") + ", workers " +
                             std::to_string(workers) + ", at " + std::to_string(at));
                auto run = std::make_shared<RingRun>(200, workers, slots);
                const auto take = run->work.take;
                const auto consume = run->work.consume;
                if (consumerStops) {
                    run->work.consume = [consume, at](std::uint64_t item, std::size_t slot) {
                        return consume(item, slot) && item != at;
                    };
                } else {
                    run->work.take = [take, at](std::uint64_t item, std::size_t slot) {
                        return take(item, slot) && item != at;
                    };
                }
                ASSERT_TRUE(endsInTime(run));
                ASSERT_FALSE(run->error);
                EXPECT_EQ(run->finished, !consumerStops);
                EXPECT_EQ(run->consumedItems, itemsUpTo(at));
                EXPECT_EQ(run->wrongContent, 0u);
                // No item is taken after the last; none once the consumer has stopped but those the
                // ring held beyond the consumed.
                if (consumerStops) EXPECT_LE(run->taken, at + slots);
                else EXPECT_EQ(run->taken, at + 1);
            }
}

TEST(OrderedWork, AnExceptionOnAnyThreadIsRethrownAfterTheWorkersEnd) {
    const std::uint64_t throwAt = 40;
    enum class Where { Take, Make, NewMaker, Consume };
    const struct {
        const char* name;
        Where where;
    } rows[] = {{"take", Where::Take}, {"make", Where::Make}, {"newMaker", Where::NewMaker}, {"consume", Where::Consume}};
    for (const auto& row : rows)
        for (const unsigned workers : {0u, 1u, 2u, 8u, 33u}) {
            SCOPED_TRACE(std::string(row.name) + ", workers " + std::to_string(workers));
            const std::size_t slots = workers + 2;
            auto run = std::make_shared<RingRun>(5000, workers, slots);
            const auto take = run->work.take;
            const auto newMaker = run->work.newMaker;
            const auto consume = run->work.consume;
            switch (row.where) {
            case Where::Take:
                run->work.take = [take, throwAt](std::uint64_t item, std::size_t slot) {
                    if (item == throwAt) throw std::bad_alloc();
                    return take(item, slot);
                };
                break;
            case Where::Make:
                run->work.newMaker = [newMaker, throwAt]() -> OrderedWork::Make {
                    return [make = newMaker(), throwAt](std::uint64_t item, std::size_t slot) {
                        if (item == throwAt) throw std::bad_alloc();
                        make(item, slot);
                    };
                };
                break;
            case Where::NewMaker:
                // Each worker fails as it starts, as a worker's scratch memory can.
                run->work.newMaker = []() -> OrderedWork::Make { throw std::length_error("scratch"); };
                break;
            case Where::Consume:
                run->work.consume = [consume, throwAt](std::uint64_t item, std::size_t slot) {
                    if (item == throwAt) throw std::bad_alloc();
                    return consume(item, slot);
                };
                break;
            }
            ASSERT_TRUE(endsInTime(run));
            ASSERT_TRUE(run->error);
            if (row.where == Where::NewMaker) EXPECT_THROW(std::rethrow_exception(run->error), std::length_error);
            else EXPECT_THROW(std::rethrow_exception(run->error), std::bad_alloc);
            // Every worker has ended before the rethrow: no item is being made or taken.
            EXPECT_EQ(run->making, 0);
            EXPECT_EQ(run->taking, 0);
            EXPECT_LE(run->consumed, throwAt);
            EXPECT_LE(run->taken, throwAt + slots);
        }
}

}  // namespace
