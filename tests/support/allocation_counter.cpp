/*
 * Replaces the global operator new and delete, so that allocations through them can be counted and
 * made to fail. Each form ends in Allocate or Release, which share atomic counters with
 * AllocationCounter. Its constructor resets and starts the counting, its destructor stops it.
 */
#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> live{0};
std::atomic<long> count{0};
std::atomic<long> bytes{0};  // 64-bit atomics need libatomic on 32-bit MIPS
std::atomic<long> fail_at{0};

// A small header in front of every block remembers whether the block was
// counted, so blocks from before or after a counter are freed correctly.
struct alignas(std::max_align_t) Header {
    bool counted;
};

void* Allocate(std::size_t size) {
    const bool counted = counting.load();
    if (counted) {
        long n = ++count;
        // The count starts at 1, so a fail_at of 0 never matches. A failed allocation is counted
        // but adds nothing to live or bytes.
        if (n == fail_at.load()) throw std::bad_alloc();
        ++live;
        bytes += static_cast<long>(size);
    }
    void* block = std::malloc(sizeof(Header) + size);
    if (block == nullptr) throw std::bad_alloc();
    static_cast<Header*>(block)->counted = counted;
    return static_cast<Header*>(block) + 1;
}

void Release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    Header* header = static_cast<Header*>(pointer) - 1;
    if (header->counted) --live;
    std::free(header);
}

}  // namespace

namespace qz::test {

AllocationCounter::AllocationCounter(long fail) {
    live = 0;
    count = 0;
    bytes = 0;
    fail_at = fail;
    // Set last, so counting starts only after the reset.
    counting = true;
}

AllocationCounter::~AllocationCounter() {
    counting = false;
    fail_at = 0;
}

long AllocationCounter::Live() const { return live; }
long AllocationCounter::Bytes() const { return bytes; }
long AllocationCounter::Count() const { return count; }

}  // namespace qz::test

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
