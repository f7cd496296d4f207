#include "tests/support/fake_clock.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<bool> fake{false};
std::atomic<std::time_t> fake_now{0};
std::atomic<bool> fake_monotonic{false};
// Seconds and the milliseconds beyond them, apart: a 64-bit atomic needs
// libatomic on 32-bit MIPS. Only the test's own thread moves them.
std::atomic<std::time_t> fake_monotonic_now{0};
std::atomic<long> fake_monotonic_ms{0};  // 0 to 999

// The C library's clock_gettime, which the one below stands in front of.
int RealClockGettime(clockid_t clock, timespec* out) {
    using ClockGettime = int (*)(clockid_t, timespec*);
    static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(clock, out);
}

}  // namespace

namespace qz::test {

void SetFakeTime(std::time_t now) {
    fake_now = now;
    fake = true;
}

void AdvanceFakeTime(std::time_t seconds) { fake_now += seconds; }

void UseRealTime() { fake = false; }

void SetFakeMonotonic(std::time_t now) {
    fake_monotonic_now = now;
    fake_monotonic_ms = 0;
    fake_monotonic = true;
}

void AdvanceFakeMonotonic(std::time_t seconds) { fake_monotonic_now += seconds; }

void AdvanceFakeMonotonicMilliseconds(long milliseconds) {
    long ms = fake_monotonic_ms + milliseconds % 1000;
    std::time_t seconds = milliseconds / 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    } else if (ms >= 1000) {
        ms -= 1000;
        ++seconds;
    }
    fake_monotonic_now += seconds;
    fake_monotonic_ms = ms;
}

void UseRealMonotonic() { fake_monotonic = false; }

}  // namespace qz::test

// Both take the place of the C library's functions for the whole process:
// this library comes before the C library in the search order.
extern "C" __attribute__((visibility("default"))) std::time_t time(std::time_t* out) noexcept {
    std::time_t now;
    if (fake) {
        now = fake_now;
    } else {
        timespec real{};
        RealClockGettime(CLOCK_REALTIME, &real);
        now = real.tv_sec;
    }
    if (out != nullptr) *out = now;
    return now;
}

extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock,
                                                                    timespec* out) noexcept {
    if (clock == CLOCK_MONOTONIC && fake_monotonic) {
        *out = timespec{fake_monotonic_now, fake_monotonic_ms * 1000000};
        return 0;
    }
    return RealClockGettime(clock, out);
}
