#pragma once

#include <atomic>

// The lock of a device's record: its holders only store or copy a few bytes,
// so taking it free costs one atomic exchange and no call. Kept inline even
// where the build optimises for size, which would otherwise call it (a
// round takes it four times).
class RecordLock {
public:
    __attribute__((always_inline)) void lock() noexcept {
        if (held_.exchange(1, std::memory_order_acquire) != 0) Wait();
    }
    __attribute__((always_inline)) void unlock() noexcept {
        held_.store(0, std::memory_order_release);
    }

private:
    // Tries until the lock is free: a short spin, then a short sleep between
    // tries, so that a holder that was preempted gets to run even when the
    // waiter has the higher real-time priority (a yield would not let it).
    void Wait() noexcept;

    // A word rather than a flag: a processor without byte-wide atomic
    // operations exchanges it without masking.
    std::atomic<unsigned> held_{0};
};

// Holds a RecordLock for its scope, as std::lock_guard does, and as inline as
// the lock itself (std::lock_guard's destructor is a call under -Os).
class RecordLockGuard {
public:
    __attribute__((always_inline)) explicit RecordLockGuard(RecordLock& lock) noexcept
        : lock_(lock) {
        lock_.lock();
    }
    __attribute__((always_inline)) ~RecordLockGuard() { lock_.unlock(); }
    RecordLockGuard(const RecordLockGuard&) = delete;
    RecordLockGuard& operator=(const RecordLockGuard&) = delete;

private:
    RecordLock& lock_;
};
