#include "unidata/record_lock.h"

#include <time.h>

namespace {

// Tries before the first sleep: a holder on another processor lets go
// within a few stores.
constexpr int kSpins = 100;
// Asked for between later tries; any sleep lets a preempted holder run,
// whatever the threads' priorities.
constexpr timespec kPause = {0, 1000};

}  // namespace

void RecordLock::Wait() noexcept {
    for (int spins = 0; held_.exchange(1, std::memory_order_acquire) != 0;) {
        if (spins < kSpins) {
            ++spins;
        } else {
            // An interrupted sleep only means an earlier try.
            nanosleep(&kPause, nullptr);
        }
    }
}
