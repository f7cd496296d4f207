// The record's lock keeps its holders apart: two threads that each add to a
// plain counter under it many times lose no addition, also when they contend
// for it all the time (and a thread sanitizer build sees no race).

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "unidata/record_lock.h"

namespace {

TEST(RecordLock, ContendingHoldersLoseNoUpdate) {
    constexpr int kAdds = 200000;
    RecordLock lock;
    long counter = 0;
    auto add = [&] {
        for (int i = 0; i < kAdds; ++i) {
            std::lock_guard<RecordLock> held(lock);
            ++counter;
        }
    };
    std::thread other(add);
    add();
    other.join();
    EXPECT_EQ(counter, 2L * kAdds);
}

}  // namespace
