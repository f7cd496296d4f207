// The repeat window of the stop signals, on the clock the handler reads: a
// stop signal soon after the first is the same request delivered again
// (timeout(1) signals its child and then the child's group), one that comes
// later is a new request that ends qz-host at once.

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

#include "host/qz_host/run/stop_signals.h"

namespace {

struct RepeatCase {
    const char* name;
    timespec first;
    timespec now;
    bool same_request;
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.name; }

class RepeatWindow : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatWindow, TellsARepeatFromANewRequest) {
    const RepeatCase& c = GetParam();
    EXPECT_EQ(RepeatsStopRequest(c.first, c.now), c.same_request);
}

INSTANTIATE_TEST_SUITE_P(
    StopSignals, RepeatWindow,
    ::testing::Values(
        RepeatCase{"at_the_same_moment", {100, 0}, {100, 0}, true},
        RepeatCase{"a_fifth_of_a_second_later", {100, 0}, {100, 200000000}, true},
        RepeatCase{"a_fifth_later_across_a_whole_second", {100, 900000000}, {101, 100000000}, true},
        RepeatCase{"a_nanosecond_short_of_a_second", {100, 0}, {100, 999999999}, true},
        RepeatCase{"a_second_later", {100, 500000000}, {101, 500000000}, false},
        RepeatCase{"one_and_a_half_seconds_later", {100, 0}, {101, 500000000}, false},
        RepeatCase{"an_hour_later", {100, 0}, {3700, 0}, false}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return info.param.name; });

}  // namespace
