#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

// Runs `body` on a thread of its own and waits at most `limit`, so that a threaded run that does not
// end fails its case instead of hanging the suite. A body that does not end is left behind on its
// detached thread: whatever it touches must be held by the body itself (a shared pointer), not by the
// test's stack.
inline testing::AssertionResult endsInTime(std::function<void()> body, std::chrono::seconds limit) {
    struct Done {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    std::thread thread([body = std::move(body), done] {
        body();
        {
            std::lock_guard lock(done->mutex);
            done->done = true;
        }
        done->changed.notify_all();
    });
    std::unique_lock lock(done->mutex);
    if (!done->changed.wait_for(lock, limit, [&] { return done->done; })) {
        lock.unlock();
        thread.detach();
        return testing::AssertionFailure() << "the run did not end";
    }
    lock.unlock();
    thread.join();
    return testing::AssertionSuccess();
}
