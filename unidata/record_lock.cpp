#include "unidata/record_lock.h"

#include <sched.h>
#include <time.h>

namespace {

constexpr int kYields = 64;
constexpr long kSleepNanoseconds = 50000;

}  // namespace

void RecordLock::Wait() noexcept {
    for (int tries = 0; held_.exchange(1, std::memory_order_acquire) != 0; ++tries) {
        if (tries < kYields) {
            sched_yield();
        } else {
            // An interrupted sleep only means an earlier try.
            const timespec pause = {0, kSleepNanoseconds};
            nanosleep(&pause, nullptr);
        }
    }
}
