#pragma once

#include <atomic>

// The lock of a device's record: its holders only store or copy a few bytes,
// so taking it free costs one atomic exchange and no call.
class RecordLock {
public:
    void lock() noexcept {
        if (held_.exchange(1, std::memory_order_acquire) != 0) Wait();
    }
    void unlock() noexcept { held_.store(0, std::memory_order_release); }

private:
    // Tries until the lock is free: yields the time slice at first and, if
    // the holder stays off the processor (a waiter of higher real-time
    // priority on one core would otherwise yield to no one), sleeps between
    // tries so that the holder gets to run.
    void Wait() noexcept;

    // A word rather than a flag: a processor without byte-wide atomic
    // operations exchanges it without masking.
    std::atomic<unsigned> held_{0};
};
