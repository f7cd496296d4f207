#pragma once

namespace qz::test {

// Counts the allocations of the whole process (the plug-in's included)
// while it lives, and can make the n-th of them fail with std::bad_alloc.
// Only one may live at a time.
class AllocationCounter {
public:
    explicit AllocationCounter(long fail_at = 0);
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations made and not yet freed since construction.
    long Live() const;
    // Bytes requested since construction.
    long Bytes() const;
    long Count() const;
};

}  // namespace qz::test
