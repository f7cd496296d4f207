#include "tests/support/fake_clock.h"

#include <atomic>

namespace {

std::atomic<bool> fake{false};
std::atomic<std::time_t> fake_now{0};

}  // namespace

namespace qz::test {

void SetFakeTime(std::time_t now) {
    fake_now = now;
    fake = true;
}

void AdvanceFakeTime(std::time_t seconds) { fake_now += seconds; }

void UseRealTime() { fake = false; }

}  // namespace qz::test

// Takes the place of the C library's time() for the whole process: this
// library comes before the C library in the search order.
extern "C" __attribute__((visibility("default"))) std::time_t time(std::time_t* out) noexcept {
    std::time_t now;
    if (fake) {
        now = fake_now;
    } else {
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        now = real.tv_sec;
    }
    if (out != nullptr) *out = now;
    return now;
}
