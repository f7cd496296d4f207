// Mode 1: every analog value with a rule goes to the host's threshold check
// under its check id and is reported on change under its signal id.

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/support/fake_clock.h"
#include "tests/support/hosted_device.h"
#include "tests/support/rules_test_driver.h"
#include "tests/support/work_dir.h"

namespace {

using qz::host::HostCall;
using qz::test::CallsOf;
using qz::test::RulesTestDevice;
using Args = std::vector<std::string>;
namespace arg = qz::host::arg;
using Setting = VQTVDevice::BAOSetting;

// A present-day clock reading that is not a multiple of 128, so that a
// period test in float would be off by up to two minutes.
constexpr std::time_t kNow = 1798000001;

// Keeps only the arguments, so that a whole series of calls, order included, can be compared with
// a literal list.
std::vector<Args> ArgsOf(const std::vector<HostCall>& calls) {
    std::vector<Args> args;
    for (const HostCall& call : calls) args.push_back(call.args);
    return args;
}

// The base of the settings below: a last value and a last report time in seconds, with a time of 0
// standing for a signal that was not reported yet. Absolute, Percentage and Period each switch on
// one test on top of it.
Setting MakeSetting(float last_value, std::uint32_t last_time = 0) {
    Setting setting{};
    setting.last_reported_value = last_value;
    setting.last_report_time = last_time;
    return setting;
}

// Due when the value is more than the given change away from the last one, in either direction.
// From 10 with a change of 2, both 8 and 12 stay quiet, while 7.5 and 12.5 are reported.
Setting Absolute(float last_value, float change) {
    Setting setting = MakeSetting(last_value);
    setting.absolute_enabled = true;
    setting.absolute_change = change;
    return setting;
}

// The percentage is in percent of the last value, not a fraction: 10 with a last value of 100
// allows 90 to 110.
Setting Percentage(float last_value, float percentage) {
    Setting setting = MakeSetting(last_value);
    setting.percentage_enabled = true;
    setting.percentage = percentage;
    return setting;
}

// The last value is fixed at 5, and the period cases pass 5 again, so only the clock can make them
// due. The start is in seconds but the period in minutes.
Setting Period(std::uint32_t last_time, float minutes) {
    Setting setting = MakeSetting(5.0f, last_time);
    setting.period_enabled = true;
    setting.period_minutes = minutes;
    return setting;
}

// Compares field by field, so a failure names the field that differs and the trace names the
// entry. Exact equality of the floats is right here, as they are stored and not computed.
void ExpectSameSetting(const Setting& actual, const Setting& expected, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(actual.absolute_enabled, expected.absolute_enabled);
    EXPECT_EQ(actual.absolute_change, expected.absolute_change);
    EXPECT_EQ(actual.percentage_enabled, expected.percentage_enabled);
    EXPECT_EQ(actual.percentage, expected.percentage);
    EXPECT_EQ(actual.period_enabled, expected.period_enabled);
    EXPECT_EQ(actual.period_minutes, expected.period_minutes);
    EXPECT_EQ(actual.last_report_time, expected.last_report_time);
    EXPECT_EQ(actual.last_reported_value, expected.last_reported_value);
}

class AnalogRules : public ::testing::Test {
protected:
    static constexpr const char* kSignalId = "ABCDEFGHIJKL";
    static constexpr const char* kCheckId = "ABC6EFGH1JKL";

    // Fixes the clock before each test, because report times and period tests depend on it, and
    // selects mode 1, in which the analog rules run.
    void SetUp() override {
        qz::host::ResetRuntime();
        qz::test::SetFakeTime(kNow);
        device_.SetMode(1);
    }
    // The clock and the host runtime are shared by the whole process, so both are put back for the
    // tests that follow.
    void TearDown() override {
        qz::test::UseRealTime();
        qz::host::ResetRuntime();
    }

    std::vector<HostCall> Calls(const std::string& op) const { return CallsOf(device_, op); }
    // The device's own table, not a copy. Reading a missing id with [] adds an entry, so checks of
    // size() or count() have to come before such a read.
    std::map<std::string, Setting>& Bao() { return qz::host::BaoSettings(device_); }

    RulesTestDevice device_;
};

TEST_F(AnalogRules, CheckIdReplacesFourthAndNinthCharacter) {
    const struct {
        const char* signal_id;
        const char* check_id;  // null: the rule is skipped
    } kCases[] = {
        {"ABCDEFGHIJKL", "ABC6EFGH1JKL"},
        {"40F4F0102001", "40F6F0101001"},
        {"ABCDEFGHI", "ABC6EFGH1"},  // the shortest id that has a check id
        {"ABCDEFGH", nullptr},
        {"", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.signal_id);
        RulesTestDevice device;
        device.SetMode(1);
        device.Ai()["volt"] = {c.signal_id, "电压"};
        device.Values()["volt"] = 5;
        qz::host::ClearCalls();
        device.process(0, false);
        const std::vector<HostCall> checks = CallsOf(device, "CheckThreshold");
        // Without a check id the rule is dropped as a whole: no threshold check and no report on
        // change either.
        if (c.check_id == nullptr) {
            EXPECT_TRUE(checks.empty());
            EXPECT_TRUE(CallsOf(device, "CheckAOReport").empty());
        } else {
            ASSERT_EQ(checks.size(), 1u);
            EXPECT_EQ(checks[0].args.at(arg::check_threshold::kCheckId), c.check_id);
        }
        // A skipped rule does not end the round, which still saves its history once.
        EXPECT_EQ(CallsOf(device, "SaveDeviceHistory").size(), 1u);
    }
}

TEST_F(AnalogRules, MissingValueCallsNothingAndLeavesNullMember) {
    device_.Ai()["volt"] = {kSignalId, "电压"};
    device_.Ai()["amp"] = {"MNOPQRSTUVWX", "电流"};
    Bao()[kCheckId] = Period(0, 1.0f);  // due at once if anything were checked
    // One rule has no value at all and the other an explicit null; both must end up the same. The
    // value "other" has no rule and must cause no call.
    device_.Values()["amp"] = Json::nullValue;
    device_.Values()["other"] = 7;

    device_.process(0, false);

    EXPECT_TRUE(Calls("CheckThreshold").empty());
    EXPECT_TRUE(Calls("CheckAOReport").empty());
    for (const char* name : {"volt", "amp"}) {
        // Tested with isMember first, since reading a missing name with [] would itself create the
        // null that is looked for.
        EXPECT_TRUE(device_.CurrentValues().isMember(name)) << name;
        EXPECT_TRUE(device_.CurrentValues()[name].isNull()) << name;
    }
    // The setting under the check id was not copied to the signal id, because that happens only
    // when a value is really checked.
    EXPECT_EQ(Bao().size(), 1u);
    EXPECT_EQ(Calls("SaveDeviceHistory").size(), 1u);
}

// Strings, arrays and objects are passed over like null, so the round still
// saves its history and leaves the host's queue empty; booleans count as 1
// and 0.
TEST_F(AnalogRules, ValuesThatAreNotNumbersArePassedOver) {
    device_.Ai()["volt"] = {kSignalId, "电压"};
    Json::Value array(Json::arrayValue);
    array.append(230);
    Json::Value object(Json::objectValue);
    object["v"] = 230;
    // The text "230" is not converted although it looks like a number, and an array or object is
    // not searched for one.
    for (const Json::Value& value : {Json::Value("230"), array, object}) {
        SCOPED_TRACE(value.toStyledString());
        qz::host::ClearCalls();
        device_.Values()["volt"] = value;
        device_.process(0, false);
        // A second round with the same value would show anything that the first one had left
        // behind.
        device_.process(0, false);
        EXPECT_TRUE(Calls("CheckThreshold").empty());
        EXPECT_TRUE(Calls("CheckAOReport").empty());
        EXPECT_EQ(Calls("SaveDeviceHistory").size(), 2u);
        EXPECT_TRUE(qz::host::RuleValues(device_).empty());
    }
    qz::host::ClearCalls();
    device_.Values()["volt"] = true;
    device_.process(0, false);
    device_.Values()["volt"] = false;
    device_.process(0, false);
    EXPECT_EQ(ArgsOf(Calls("CheckThreshold")),
              (std::vector<Args>{{kCheckId, "电压", "1", "1"}, {kCheckId, "电压", "0", "1"}}));
}

TEST_F(AnalogRules, CheckThresholdGetsCheckIdNameValueAndOneInKeyOrder) {
    // The rules are added in another order than they are checked. Keys compare byte by byte, so
    // the capital letter puts Freq first, then amp, then volt.
    device_.Ai()["volt"] = {"MNOPQRSTUVWX", "电压"};
    device_.Ai()["amp"] = {kSignalId, "电流"};
    device_.Ai()["Freq"] = {"0123456789", "频率"};
    device_.Values()["volt"] = 230;
    device_.Values()["amp"] = 0.1;
    // Values are passed as float and printed with up to nine significant digits. The nearest float
    // to 4294967295 is 4294967296, hence "4.2949673e+09", and 0.1 shows as "0.100000001".
    device_.Values()["Freq"] = 4294967295u;

    device_.process(0, false);

    EXPECT_EQ(ArgsOf(Calls("CheckThreshold")),
              (std::vector<Args>{{"0126456719", "频率", "4.2949673e+09", "1"},
                                 {kCheckId, "电流", "0.100000001", "1"},
                                 {"MNO6QRST1VWX", "电压", "230", "1"}}));
}

// A setting stored under the check id starts the signal id's own setting;
// from then on the signal id's entry alone decides and is updated.
TEST_F(AnalogRules, RoundsReportUnderSignalIdFromCheckIdSetting) {
    device_.Ai()["volt"] = {kSignalId, "电压"};
    const Setting start = Absolute(0.0f, 2.0f);
    Bao()[kCheckId] = start;
    // With a change of 2 and a start at 0, 10 is reported. 11 is only 1 away from 10, 12.5 is 2.5
    // away and is reported, and 10.5 is exactly 2 below 12.5, which is not enough.
    const struct {
        double value;
        const char* report;  // the value as reported; null: no report
    } kRounds[] = {{10, "10"}, {11, nullptr}, {12.5, "12.5"}, {10.5, nullptr}};
    std::time_t now = kNow;
    std::uint32_t reported_at = 0;
    for (const auto& round : kRounds) {
        SCOPED_TRACE(round.value);
        qz::host::ClearCalls();
        // Each round has a time of its own, so a report time that was wrongly updated in a quiet
        // round would be noticed.
        qz::test::SetFakeTime(now += 5);
        device_.Values()["volt"] = round.value;
        device_.process(0, false);
        // Stays at the last reporting round, which is what the signal's entry must still hold
        // after a quiet one.
        if (round.report != nullptr) reported_at = static_cast<std::uint32_t>(now);
        std::vector<Args> expected;
        if (round.report != nullptr) expected.push_back({kSignalId, round.report});
        EXPECT_EQ(ArgsOf(Calls("CheckAOReport")), expected);
        EXPECT_EQ(Bao()[kSignalId].last_report_time, reported_at);
        // The entry under the check id is copied, not moved or updated, so it must equal the start
        // after every round.
        ExpectSameSetting(Bao()[kCheckId], start, "check id");
    }
    // The quiet 10.5 must not become the new base, or slow drifts in small steps would go
    // unreported.
    EXPECT_EQ(Bao()[kSignalId].last_reported_value, 12.5f);
}

// One call with the table as it stands before it. An empty optional means that there is no entry
// under that id.
struct ReportCase {
    const char* name;
    std::optional<Setting> under_signal;
    std::optional<Setting> under_check;
    float value;
    bool reported;
    std::time_t now = kNow;
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class CheckAOReport : public AnalogRules, public ::testing::WithParamInterface<ReportCase> {};

// One call of the engine's CheckAOReport with the check id as fallback: its
// result, the host's report, and what the table holds afterwards.
TEST_P(CheckAOReport, ReportsWhenDueAndUpdatesOnlyTheSignalEntry) {
    const ReportCase& c = GetParam();
    if (c.under_signal) Bao()[kSignalId] = *c.under_signal;
    if (c.under_check) Bao()[kCheckId] = *c.under_check;
    // With a change of 0 from a last value of 0 this entry would be due for any other value, so
    // consulting it by mistake would show up as a report.
    Bao()["40F4F0101001"] = Absolute(0.0f, 0.0f);  // someone else's setting
    qz::test::SetFakeTime(c.now);

    // Calls the engine directly, without a round, so nothing but this call can report or change
    // the table.
    const bool reported = device_.CheckAOReport(kCheckId, kSignalId, c.value);

    EXPECT_EQ(reported, c.reported);
    const std::vector<HostCall> reports = Calls("CheckAOReport");
    if (c.reported) {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].args.at(arg::check_ao_report::kSignalId), kSignalId);
    } else {
        EXPECT_TRUE(reports.empty());
    }
    ExpectSameSetting(Bao()["40F4F0101001"], Absolute(0.0f, 0.0f), "other signal");
    if (c.under_check) ExpectSameSetting(Bao()[kCheckId], *c.under_check, "check id");
    // The same choice as the engine's: the signal's own entry wins, and the check id's entry
    // counts only when there is none.
    const std::optional<Setting> start = c.under_signal ? c.under_signal : c.under_check;
    if (!start) {
        // Only the other signal's entry is left. The return comes before any [] on the signal id,
        // which would add the entry whose absence is tested.
        EXPECT_EQ(Bao().size(), 1u) << "nothing added";
        return;
    }
    // An entry copied from the check id must be stored even when nothing was due. It is counted
    // before [] below could create it.
    ASSERT_EQ(Bao().count(kSignalId), 1u);
    Setting expected = *start;
    // A report changes the last value and the last time and nothing else; without one the entry
    // equals its start.
    if (c.reported) {
        expected.last_reported_value = c.value;
        expected.last_report_time = static_cast<std::uint32_t>(c.now);
    }
    ExpectSameSetting(Bao()[kSignalId], expected, "signal id");
}

// All limits are 0 and the last report time is 0, so a test that ignored its enabled flag would
// find almost any value due.
Setting AllOff() {
    Setting setting = MakeSetting(10.0f, 0);
    setting.absolute_change = 0.0f;
    setting.percentage = 0.0f;
    setting.period_minutes = 0.0f;
    return setting;
}

// The limits are strict in all three tests: a value exactly at the limit is not due. A period of 1
// minute is not over at 60 s but is at 61 s, and half a minute is over at 31 s. A percentage of a
// last value of 0 allows no change at all, so even 0.001 is due while 0 is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAOReport,
    ::testing::Values(
        ReportCase{"no_setting_under_either_id", {}, {}, 100.0f, false},
        ReportCase{"check_id_setting_copied_and_reported", {}, Absolute(10, 2), 12.5f, true},
        ReportCase{"check_id_setting_copied_not_due", {}, Absolute(10, 2), 12.0f, false},
        ReportCase{"signal_setting_wins_over_check_id", Absolute(10, 2), AllOff(), 12.5f, true},
        ReportCase{"signal_setting_not_due_check_id_ignored", AllOff(), Absolute(10, 2), 50.0f,
                   false},
        ReportCase{"absolute_12_not_due", Absolute(10, 2), {}, 12.0f, false},
        ReportCase{"absolute_8_not_due", Absolute(10, 2), {}, 8.0f, false},
        ReportCase{"absolute_12_5_due", Absolute(10, 2), {}, 12.5f, true},
        ReportCase{"absolute_7_5_due", Absolute(10, 2), {}, 7.5f, true},
        ReportCase{"percentage_of_0_small_rise_due", Percentage(0, 10), {}, 0.001f, true},
        ReportCase{"percentage_of_0_small_fall_due", Percentage(0, 10), {}, -0.001f, true},
        ReportCase{"percentage_of_0_zero_not_due", Percentage(0, 10), {}, 0.0f, false},
        ReportCase{"percentage_110_of_100_not_due", Percentage(100, 10), {}, 110.0f, false},
        ReportCase{"percentage_110_5_of_100_due", Percentage(100, 10), {}, 110.5f, true},
        ReportCase{"percentage_90_of_100_not_due", Percentage(100, 10), {}, 90.0f, false},
        ReportCase{"percentage_89_5_of_100_due", Percentage(100, 10), {}, 89.5f, true},
        ReportCase{"period_at_its_end_not_due", Period(kNow, 1), {}, 5.0f, false, kNow + 60},
        ReportCase{"period_one_second_later_due", Period(kNow, 1), {}, 5.0f, true, kNow + 61},
        ReportCase{"period_half_minute", Period(kNow, 0.5f), {}, 5.0f, true, kNow + 31},
        ReportCase{"period_never_reported_due", Period(0, 1440), {}, 5.0f, true},
        ReportCase{"all_tests_off_never_due", AllOff(), {}, 1e9f, false},
        ReportCase{"all_tests_off_copied_never_due", {}, AllOff(), -1e9f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule whose signal id has no check id is reported once when it is
// loaded and then passed over in every round without a word.
TEST_F(AnalogRules, ShortSignalIdReportedAtLoadAndSkippedInRounds) {
    qz::test::TempWorkDir dir;
    // Must be written before InitSetting, which loads the rules. The first id has 8 characters,
    // one too few, and the second has exactly the 9 that are needed.
    dir.Write("ini/rules_test.ini",
              "[AI]\n"
              "short=ABCDEFGH,短\n"
              "long=ABCDEFGHI,长\n"
              "[ALARM]\n"
              "long_hi=ABCDEFGHIJKL,upper\n");
    // Starts before the load, so that the line about the skipped rule is caught.
    qz::streams::CoutCapture out;
    device_.InitSetting(Json::Value(Json::objectValue));
    const std::string skipped =
        "AI rule short skipped: signal id ABCDEFGH is shorter than 9 characters";
    // Counts exact matches only, so other lines printed during the load do no harm, but a repeated
    // message does.
    int skip_lines = 0;
    for (const std::string& line : out.Lines()) skip_lines += line == skipped ? 1 : 0;
    EXPECT_EQ(skip_lines, 1) << out.Text();

    // Drops the output of the load, so the last check sees the lines of the two rounds alone.
    out.Clear();
    device_.Values()["short"] = 1;
    device_.Values()["long"] = 2;
    device_.process(0, false);
    device_.process(0, false);
    EXPECT_EQ(ArgsOf(Calls("CheckThreshold")),
              (std::vector<Args>{{"ABC6EFGH1", "长", "2", "1"}, {"ABC6EFGH1", "长", "2", "1"}}));
    // Each round counts one value, the one of "long"; "short" has a value too, yet adds neither to
    // the count nor a line.
    EXPECT_EQ(out.Lines(), (std::vector<std::string>{"rvSize is 1", "rvSize is 1"}));
}

}  // namespace
