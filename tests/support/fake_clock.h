#pragma once

#include <ctime>

namespace qz::test {

// The process's time() as tests see it. A test program linked with the
// fake clock library answers time() from here, the plug-in's calls included,
// so tests move the clock instead of sleeping.
void SetFakeTime(std::time_t now);
void AdvanceFakeTime(std::time_t seconds);
void UseRealTime();

// The same for clock_gettime(CLOCK_MONOTONIC), apart from the wall clock:
// once set it answers from here, to the millisecond, until UseRealMonotonic.
// The other clocks stay real.
void SetFakeMonotonic(std::time_t now);
void AdvanceFakeMonotonic(std::time_t seconds);
void AdvanceFakeMonotonicMilliseconds(long milliseconds);
void UseRealMonotonic();

}  // namespace qz::test
