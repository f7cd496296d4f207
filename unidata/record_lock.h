#pragma once

#include <atomic>
#include <chrono>
#include <thread>

// The lock of a device's record: its holders only store or copy a few bytes,
// so taking it costs two atomic operations and no call. A waiter yields its
// time slice at first; should the holder stay preempted (a waiter of higher
// real-time priority on one core would otherwise yield to no one), it
// sleeps between tries so that the holder gets to run.
class RecordLock {
public:
    void lock() noexcept {
        if (!flag_.test_and_set(std::memory_order_acquire)) return;
        Wait();
    }
    void unlock() noexcept { flag_.clear(std::memory_order_release); }

private:
    void Wait() noexcept {
        for (int tries = 0; flag_.test_and_set(std::memory_order_acquire); ++tries) {
            if (tries < kYields) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }

    static constexpr int kYields = 64;
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};
