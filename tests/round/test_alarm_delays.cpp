// Supply alarms through their inputs' alarm and recovery delays, as the host
// sees them: the condition of each check round by round, with the monotonic
// clock and the wall clock moved by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "drivers/qz_ac_pdu/alarm_delay.h"
#include "tests/round/round_fixture.h"

namespace qz::test {
namespace {

using qz::host::arg::check_threshold_bool::kActive;

// The monotonic clock's reading at the first round of a test.
constexpr std::time_t kMonotonicStart = 5000;

const char* const kValueNames[] = {"value1", "value2", "value3"};

bool IsDelayLine(const std::string& line) { return line.rfind("QZ_AC_PDU alarm delay ", 0) == 0; }

// A device whose rounds happen at chosen times of the monotonic clock, to the
// millisecond; the wall clock moves with it in whole seconds unless a round
// jumps it. Every input is wired with
// alarm level 0, so a round's level is its status.
class DelayTest : public RoundTest {
protected:
    DelayTest() { SetFakeMonotonic(kMonotonicStart); }
    ~DelayTest() override { UseRealMonotonic(); }

    // One round `at` seconds after the test's start, all three inputs at
    // `status`, the wall clock moved by `wall_jump` on top. Returns the
    // conditions the host was handed; checks that values and sampling lines
    // stay raw.
    std::vector<bool> RoundAt(double at, int status, std::time_t wall_jump = 0) {
        const long at_ms = std::lround(at * 1000);
        AdvanceFakeTime(at_ms / 1000 - now_ms_ / 1000 + wall_jump);
        AdvanceFakeMonotonicMilliseconds(at_ms - now_ms_);
        now_ms_ = at_ms;
        SetLevels(status, status, status);
        Round();
        std::vector<bool> conditions;
        for (const auto& call : device_.Calls("CheckThresholdBool")) {
            conditions.push_back(call.args.at(kActive) == "true");
        }
        for (const char* name : kValueNames) EXPECT_EQ(Value(name), std::to_string(status));
        for (const std::string& line : out_.Lines()) {
            if (IsDelayLine(line)) delay_lines_.push_back(line);
            if (line.rfind("QZ_AC_PDU::process", 0) == 0) {
                EXPECT_NE(line.find(" value:" + std::to_string(status)), std::string::npos) << line;
            }
        }
        return conditions;
    }

    long now_ms_ = 0;
    std::vector<std::string> delay_lines_;
};

struct Sample {
    double at;                  // seconds after the first round
    int status;                 // of every input: 0 alarm, 1 normal
    std::time_t wall_jump = 0;  // the wall clock set forward (back) by this before the round
};

struct DelayCase {
    const char* name;
    int input;  // 0 to 2: the input whose delays are set; the others have none
    std::string app_setting;
    std::vector<Sample> samples;
    std::vector<int> raised;  // rounds, from 1, in which the host sees the alarm raised
    std::vector<int> cleared;
    std::vector<std::string> lines;  // the delay lines, in order
};

void PrintTo(const DelayCase& c, std::ostream* out) { *out << c.name; }

// Rounds every `period` seconds from `from` to `to`, all at `status`, after
// the rounds of `before`.
std::vector<Sample> Every(std::vector<Sample> before, double period, double from, double to,
                          int status) {
    for (int n = 0; from + n * period <= to; ++n) before.push_back({from + n * period, status});
    return before;
}

// `before` followed by `after`.
std::vector<Sample> Then(std::vector<Sample> before, std::initializer_list<Sample> after) {
    before.insert(before.end(), after);
    return before;
}

class DelaySequences : public DelayTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelaySequences, HostSeesTheHeldState) {
    const DelayCase& c = GetParam();
    ASSERT_TRUE(Configure(c.app_setting));
    std::vector<bool> held(3, false);
    std::vector<int> raised, cleared;
    int round = 0;
    for (const Sample& sample : c.samples) {
        ++round;
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<bool> conditions = RoundAt(sample.at, sample.status, sample.wall_jump);
        ASSERT_EQ(conditions.size(), 3u);
        for (int input = 0; input < 3; ++input) {
            if (input != c.input) {
                EXPECT_EQ(conditions[input], sample.status == 0) << input;
            }
        }
        if (conditions[c.input] != held[c.input]) {
            (conditions[c.input] ? raised : cleared).push_back(round);
        }
        held = conditions;
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(delay_lines_, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelaySequences,
    ::testing::Values(
        DelayCase{"blink_shorter_than_the_alarm_delay_never_raises",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 1}, {1, 0}, {2, 1}, {10, 1}},
                  {},
                  {},
                  {"QZ_AC_PDU alarm delay di1: alarm absorbed after 0.0 s (delay 5 s)"}},
        DelayCase{"fault_longer_than_the_delay_raises_at_the_first_round_past_it",
                  1,
                  R"({"di2_alarm_delay": "5"})",
                  {{0, 1}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {9, 0}, {10, 1}},
                  {5},
                  {7},
                  {"QZ_AC_PDU alarm delay di2: raised after 6.0 s (delay 5 s)"}},
        DelayCase{"delay_of_exactly_the_elapsed_time_raises",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 1}, {1, 0}, {6, 0}, {7, 1}},
                  {3},
                  {4},
                  {"QZ_AC_PDU alarm delay di1: raised after 5.0 s (delay 5 s)"}},
        DelayCase{"fault_from_the_first_round_waits_its_delay",
                  0,
                  R"({"di1_alarm_delay": 3})",
                  {{0, 0}, {2, 0}, {3, 0}},
                  {3},
                  {},
                  {"QZ_AC_PDU alarm delay di1: raised after 3.0 s (delay 3 s)"}},
        DelayCase{"return_within_the_delay_starts_it_again_at_the_next_fault",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 0}, {3, 1}, {4, 0}, {8, 0}, {9, 0}},
                  {5},
                  {},
                  {"QZ_AC_PDU alarm delay di1: alarm absorbed after 0.0 s (delay 5 s)",
                   "QZ_AC_PDU alarm delay di1: raised after 5.0 s (delay 5 s)"}},
        DelayCase{"short_return_to_normal_during_an_alarm_stays_raised",
                  2,
                  R"({"di3_clear_delay": 10})",
                  {{0, 0}, {5, 1}, {6, 0}, {20, 0}, {21, 1}, {30, 1}, {31, 1}},
                  {1},
                  {7},
                  {"QZ_AC_PDU alarm delay di3: recovery absorbed after 0.0 s (delay 10 s)",
                   "QZ_AC_PDU alarm delay di3: cleared after 10.0 s (delay 10 s)"}},
        DelayCase{"both_delays_hold_each_change",
                  0,
                  R"({"di1_alarm_delay": 2, "di1_clear_delay": 4})",
                  {{0, 0}, {2, 0}, {3, 1}, {5, 1}, {7, 1}},
                  {2},
                  {5},
                  {"QZ_AC_PDU alarm delay di1: raised after 2.0 s (delay 2 s)",
                   "QZ_AC_PDU alarm delay di1: cleared after 4.0 s (delay 4 s)"}},
        DelayCase{"negative_delays_count_as_zero",
                  0,
                  R"({"di1_alarm_delay": -5, "di1_clear_delay": "-1"})",
                  {{0, 1}, {1, 0}, {2, 1}},
                  {2},
                  {3},
                  {}},
        DelayCase{"wall_clock_an_hour_forward_raises_nothing",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 1}, {1, 0}, {2, 0, 3600}, {3, 1}},
                  {},
                  {},
                  {"QZ_AC_PDU alarm delay di1: alarm absorbed after 1.0 s (delay 5 s)"}},
        DelayCase{"wall_clock_an_hour_back_delays_nothing",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 1}, {1, 0}, {3, 0, -3600}, {6, 0}},
                  {4},
                  {},
                  {"QZ_AC_PDU alarm delay di1: raised after 5.0 s (delay 5 s)"}},
        // Polled faster than once a second: a blink read for less than the
        // delay never reaches it, whichever second its rounds fall in; one
        // read for the delay is raised in the round that reaches it.
        DelayCase{"half_second_period_blink_of_4_5_s_never_raises",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  Then(Every({{0, 1}}, 0.5, 0.5, 5.0, 0), {{5.5, 1}, {6.0, 1}}),
                  {},
                  {},
                  {"QZ_AC_PDU alarm delay di1: alarm absorbed after 4.5 s (delay 5 s)"}},
        DelayCase{"half_second_period_fault_of_5_s_raises",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  Every({{0, 1}}, 0.5, 0.5, 5.5, 0),
                  {12},
                  {},
                  {"QZ_AC_PDU alarm delay di1: raised after 5.0 s (delay 5 s)"}},
        DelayCase{"quarter_second_period_blink_of_4_99_s_never_raises",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  Then(Every({{0, 1}}, 0.25, 0.25, 5.0, 0), {{5.24, 0}, {5.5, 1}}),
                  {},
                  {},
                  {"QZ_AC_PDU alarm delay di1: alarm absorbed after 4.9 s (delay 5 s)"}},
        DelayCase{"quarter_second_period_fault_of_5_s_raises",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  Every({{0, 1}}, 0.25, 0.25, 5.25, 0),
                  {22},
                  {},
                  {"QZ_AC_PDU alarm delay di1: raised after 5.0 s (delay 5 s)"}},
        DelayCase{"quarter_second_period_recovery_of_9_75_s_stays_raised",
                  2,
                  R"({"di3_clear_delay": 10})",
                  Then(Every({{0, 0}}, 0.25, 0.25, 9.75, 1), {{10.0, 0}, {10.25, 1}}),
                  {1},
                  {},
                  {"QZ_AC_PDU alarm delay di3: recovery absorbed after 9.5 s (delay 10 s)"}},
        // The monotonic clock read 3.5 s before the round that first read a
        // pending fault: the fault counts from that reading.
        DelayCase{"clock_back_during_a_pending_fault_then_a_blink",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 1}, {1, 0}, {-2.5, 0}, {-2.5, 1}},
                  {},
                  {},
                  {"QZ_AC_PDU alarm delay di1: alarm absorbed after 0.0 s (delay 5 s)"}},
        DelayCase{"clock_back_during_a_pending_fault_raises_a_delay_after_it",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 1}, {1, 0}, {-2.5, 0}, {2.4, 0}, {2.5, 0}},
                  {5},
                  {},
                  {"QZ_AC_PDU alarm delay di1: raised after 5.0 s (delay 5 s)"}},
        DelayCase{"raised_late_shows_the_tenths_of_its_wait",
                  0,
                  R"({"di1_alarm_delay": 5})",
                  {{0, 1}, {0.3, 0}, {4.8, 0}, {5.59, 0}},
                  {4},
                  {},
                  {"QZ_AC_PDU alarm delay di1: raised after 5.2 s (delay 5 s)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A delay's text is read as atoi reads it, except that no value wraps: one
// beyond the longest delay is that delay, however many digits it has.
TEST(DelaySettingText, ReadsLeadingDigitsWithoutWrapping) {
    struct Case {
        const char* text;
        int seconds;
        bool clamped;
    };
    const Case cases[] = {
        {"5", 5, false},
        {" \t+7", 7, false},
        {"5.7", 5, false},
        {"5x", 5, false},
        {"1e+20", 1, false},
        {"x5", 0, false},
        {"", 0, false},
        {"true", 0, false},
        {"-5", 0, false},
        {"-99999999999", 0, false},
        {"000000000000000000000042", 42, false},
        {"86400", kMaxDelaySeconds, false},
        {"86401", kMaxDelaySeconds, true},
        {"2147483648", kMaxDelaySeconds, true},
        {"4294967301", kMaxDelaySeconds, true},
        {"99999999999", kMaxDelaySeconds, true},
        {"99999999999999999999999999", kMaxDelaySeconds, true},
    };
    for (const Case& c : cases) {
        const DelaySetting read = ReadDelaySeconds(c.text);
        EXPECT_EQ(read.seconds, c.seconds) << c.text;
        EXPECT_EQ(read.clamped, c.clamped) << c.text;
    }
}

// Numbers beyond int, given as JSON numbers or texts, delay an alarm by one
// day: not by what they would wrap to (4294967301 to 5 s, 2147483648 to none).
TEST_F(DelayTest, DelaysBeyondIntAreOneDay) {
    for (const char* setting : {"4294967301", "2147483648", "99999999999", "\"99999999999\""}) {
        SCOPED_TRACE(setting);
        ASSERT_TRUE(Configure(std::string(R"({"di1_alarm_delay": )") + setting +
                              R"(, "di1_clear_delay": )" + setting + "}"));
        const double start = now_ms_ / 1000.0;
        EXPECT_FALSE(RoundAt(start, 0).at(0));
        EXPECT_FALSE(RoundAt(start + kMaxDelaySeconds - 1, 0).at(0));
        EXPECT_TRUE(RoundAt(start + kMaxDelaySeconds, 0).at(0));
        EXPECT_TRUE(RoundAt(start + kMaxDelaySeconds + 1, 1).at(0));
        EXPECT_TRUE(RoundAt(start + 2 * kMaxDelaySeconds, 1).at(0));
        EXPECT_FALSE(RoundAt(start + 2 * kMaxDelaySeconds + 1, 1).at(0));
    }
    EXPECT_EQ(delay_lines_.size(), 8u);
    EXPECT_EQ(delay_lines_.front(),
              "QZ_AC_PDU alarm delay di1: raised after 86400.0 s (delay 86400 s)");
}

// An input in alarm without delays that is given an alarm delay by a later
// InitSetting stays raised: the round without delays kept its held state.
TEST_F(DelayTest, DelayGivenWhileInAlarmKeepsItRaised) {
    ASSERT_TRUE(Configure());
    EXPECT_EQ(RoundAt(0, 0), std::vector<bool>(3, true));
    EXPECT_EQ(RoundAt(1, 0), std::vector<bool>(3, true));
    ASSERT_TRUE(Configure(R"({"di1_alarm_delay": 10})"));
    for (const double at : {1.5, 2.0, 15.0}) {
        EXPECT_EQ(RoundAt(at, 0), std::vector<bool>(3, true)) << at;
    }
    EXPECT_TRUE(delay_lines_.empty()) << delay_lines_.front();
}

// Delays of 0 given in every way leave every host call, every argument and
// every line as a device without the keys makes them, over rounds in which
// each input is raised and cleared, one of them from the first round on.
TEST_F(DelayTest, ZeroDelaysChangeNothing) {
    struct Levels {
        int at, level1, level2, level3;
    };
    const Levels rounds[] = {{0, 0, 1, 1}, {1, 1, 0, 1},  {3, 1, 0, 0}, {4, 0, 1, 0},
                             {9, 0, 1, 1}, {10, 1, 1, 1}, {12, 1, 1, 1}};
    auto trace_of = [&](const std::string& app_setting) {
        SetFakeTime(kRoundTime);
        SetFakeMonotonic(kMonotonicStart);
        HostedDevice device(kDataId);
        device->InitSetting(ParseJson(R"({"appSetting": )" + app_setting + "}"));
        qz::streams::CoutCapture out;
        Trace trace(out);
        int now = 0;
        for (const Levels& r : rounds) {
            AdvanceFakeTime(r.at - now);
            AdvanceFakeMonotonic(r.at - now);
            now = r.at;
            SetLevels(r.level1, r.level2, r.level3);
            device->process(0, false);
        }
        return trace.Events();
    };
    const std::vector<std::string> without_keys = trace_of(R"({"di2_mode": 0})");
    const std::vector<std::string> with_zeros =
        trace_of(R"({"di2_mode": 0, "di1_alarm_delay": 0, "di1_clear_delay": "0",
                     "di2_alarm_delay": -4, "di2_clear_delay": null,
                     "di3_alarm_delay": "0s", "di3_clear_delay": ""})");
    EXPECT_EQ(with_zeros, without_keys);
    EXPECT_EQ(without_keys.size(), std::size(rounds) * (Mode1RoundOps().size() + 4));
}

// A reload keeps the held alarm and a pending change, and measures the new
// delays from the round in which that change began; keys it leaves out keep
// their delays.
TEST_F(DelayTest, ReloadWhileAnAlarmIsHeld) {
    ASSERT_TRUE(Configure(R"({"di1_alarm_delay": 5, "di1_clear_delay": 10})"));
    struct Step {
        const char* reload;  // settings given before the round, if any
        int at;
        int status;
        bool mains_alarm;  // as the host sees it
    };
    const Step steps[] = {
        {nullptr, 0, 0, false},
        {nullptr, 5, 0, true},
        {R"({"di1_alarm_delay": 7})", 6, 0, true},
        {nullptr, 7, 1, true},                      // recovery pending from here
        {R"({"di1_clear_delay": 3})", 9, 1, true},  // 2 s of 3
        {nullptr, 10, 1, false},
        {nullptr, 11, 0, false},  // a new fault, 7 s alarm delay
        {R"({"b_mode": 1})", 13, 0, false},
        {R"({"di1_alarm_delay": 0})", 14, 0, true},  // pending 3 s, now without a delay
        {nullptr, 15, 1, true},
        {R"({"di1_clear_delay": 60})", 18, 1, true},  // the old 3 s have passed
        {nullptr, 75, 1, false},
    };
    int round = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("round " + std::to_string(++round));
        if (step.reload != nullptr) {
            ASSERT_TRUE(Configure(step.reload));
        }
        EXPECT_EQ(RoundAt(step.at, step.status).at(0), step.mains_alarm);
    }
    const std::vector<std::string> lines = {
        "QZ_AC_PDU alarm delay di1: raised after 5.0 s (delay 5 s)",
        "QZ_AC_PDU alarm delay di1: cleared after 3.0 s (delay 3 s)",
        "QZ_AC_PDU alarm delay di1: raised after 3.0 s (delay 0 s)",
        "QZ_AC_PDU alarm delay di1: cleared after 60.0 s (delay 60 s)"};
    EXPECT_EQ(delay_lines_, lines);
}

}  // namespace
}  // namespace qz::test
