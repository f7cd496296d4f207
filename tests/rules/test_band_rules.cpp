// Mode 5: four threshold bands per signal, each raised at its threshold and
// cleared at its recovery value, with its state handed to the host every
// round.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/support/hosted_device.h"
#include "tests/support/rules_test_driver.h"
#include "tests/support/work_dir.h"

namespace {

using qz::host::HostCall;
using qz::test::Band;
using qz::test::CallsOf;
using qz::test::RulesTestDevice;
using Args = std::vector<std::string>;
using namespace qz::host::arg::check_threshold_bool;

// Any ordered comparison with NaN is false, so a NaN threshold can't be reached and a NaN recovery
// value can't end an alarm.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<Args> ArgsOf(const std::vector<HostCall>& calls) {
    std::vector<Args> args;
    for (const HostCall& call : calls) args.push_back(call.args);
    return args;
}

// A float as printf's "%.9g" writes it.
std::string PrintfText(double value) {
    // Room to spare: nine significant digits with sign, point and exponent, as in
    // "-1.00000001e-07", take 15 characters.
    char text[32];
    // The inner cast rounds to float precision, so -16777217 becomes -16777216. The outer one only
    // spells out the promotion to double that a variadic argument gets anyway.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(value)));
    return text;
}

// Tests configure bands and values on device_ and call Round() once per step. Band states live in
// the device and survive from one Round() to the next, which the sequences below depend on; the
// recorded calls do not.
class BandRules : public ::testing::Test {
protected:
    void SetUp() override {
        qz::host::ResetRuntime();
        device_.SetMode(5);
    }
    void TearDown() override { qz::host::ResetRuntime(); }

    // One round; the band checks it made.
    std::vector<Args> Round() {
        // Clearing first limits the result to this round, so callers can compare it directly
        // without tracking earlier calls.
        qz::host::ClearCalls();
        qz::streams::CoutCapture quiet;
        device_.process(0, false);
        return ArgsOf(CallsOf(device_, "CheckThresholdBool"));
    }

    RulesTestDevice device_;
};

// values[i] is the signal in round i and states[i] the state expected after that round, so both
// lists must have the same length. A row describes one continuous history, and its order matters.
struct BandCase {
    const char* name;
    Band band;
    float threshold, recovery;
    std::vector<double> values;
    std::vector<bool> states;
};

// Lets gtest print the case name in failure messages; it has to be in the same namespace as
// BandCase to be found.
void PrintTo(const BandCase& c, std::ostream* out) { *out << c.name; }

class BandSequence : public BandRules, public ::testing::WithParamInterface<BandCase> {};

// Every round reports the band's state, and while it is raised the
// description names the current value and the threshold.
TEST_P(BandSequence, RaisesAtThresholdClearsAtRecovery) {
    const BandCase& c = GetParam();
    // A fatal check, because the loop indexes states by the length of values and would read past
    // the end of a shorter list.
    ASSERT_EQ(c.values.size(), c.states.size());
    // Only selects the expected wording, above or below the threshold. The second band of each
    // direction shares the wording of the first.
    const bool upper = c.band == Band::kUp || c.band == Band::kUp2;
    // Set once, outside the loop: setting the band up again in each round could discard the state
    // that the sequence is meant to carry forward.
    device_.SetBand(c.band, "volt", "V001", c.threshold, c.recovery, 3);
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        SCOPED_TRACE("round " + std::to_string(i) + ", value " + std::to_string(c.values[i]));
        device_.Values()["volt"] = c.values[i];
        const std::vector<Args> checks = Round();
        ASSERT_EQ(checks.size(), 1u);
        const Args& args = checks[0];
        // Must stop the test on failure, since the positions below are used with unchecked
        // indexing.
        ASSERT_EQ(args.size(), 7u);
        EXPECT_EQ(args[kLevel], "3");
        EXPECT_EQ(args[kSignalId], "volt");
        EXPECT_EQ(args[kAlarmId], "V001");
        EXPECT_EQ(args[kActive], c.states[i] ? "true" : "false");
        EXPECT_EQ(args[kSequence], "1");
        // The value text is present in every round, raised or not, while the description is empty
        // as soon as the band is clear.
        EXPECT_EQ(args[kText], PrintfText(c.values[i]));
        EXPECT_EQ(args[kDescription], c.states[i] ? "当前值" + args[kText] +
                                                        (upper ? "高于阈值:" : "低于阈值:") +
                                                        PrintfText(c.threshold)
                                                  : "");
        // The device's stored state has to agree with the one it just reported, as the next round
        // starts from the stored one.
        EXPECT_EQ(device_.BandState(c.band, "volt"), c.states[i]);
    }
}

// Both limits are inclusive. For 230/220, 229 stays clear, 230 raises, 225 and 221 hold, 220
// clears and 231 raises again. A round makes at most one change: with the recovery value at 240, a
// steady 235 raises in one round, clears in the next because it is not above 240, and so
// alternates. The lower bands mirror this.
INSTANTIATE_TEST_SUITE_P(Sequences, BandSequence,
                         ::testing::Values(BandCase{"upper_holds_between_recovery_and_threshold",
                                                    Band::kUp,
                                                    230,
                                                    220,
                                                    {229, 230, 225, 221, 220, 231},
                                                    {false, true, true, true, false, true}},
                                           BandCase{"lower_holds_between_threshold_and_recovery",
                                                    Band::kLow,
                                                    180,
                                                    190,
                                                    {181, 180, 185, 190},
                                                    {false, true, true, false}},
                                           BandCase{"second_upper_band_is_upper",
                                                    Band::kUp2,
                                                    230,
                                                    220,
                                                    {229, 230, 225, 221, 220, 231},
                                                    {false, true, true, true, false, true}},
                                           BandCase{"second_lower_band_is_lower",
                                                    Band::kLow2,
                                                    180,
                                                    190,
                                                    {181, 180, 185, 190},
                                                    {false, true, true, false}},
                                           BandCase{"upper_recovery_above_threshold_alternates",
                                                    Band::kUp,
                                                    230,
                                                    240,
                                                    {235, 235, 235, 235},
                                                    {true, false, true, false}},
                                           BandCase{"lower_recovery_below_threshold_alternates",
                                                    Band::kLow,
                                                    180,
                                                    170,
                                                    {175, 175, 175},
                                                    {true, false, true}},
                                           BandCase{"upper_nan_threshold_never_raises",
                                                    Band::kUp,
                                                    kNaN,
                                                    220,
                                                    {1e30, 230, -1e30},
                                                    {false, false, false}},
                                           BandCase{"lower_nan_threshold_never_raises",
                                                    Band::kLow,
                                                    kNaN,
                                                    190,
                                                    {-1e30, 180},
                                                    {false, false}},
                                           BandCase{"upper_nan_recovery_never_clears",
                                                    Band::kUp2,
                                                    230,
                                                    kNaN,
                                                    {231, 0, -1e30},
                                                    {true, true, true}},
                                           BandCase{"lower_nan_recovery_never_clears",
                                                    Band::kLow2,
                                                    180,
                                                    kNaN,
                                                    {179, 1e30},
                                                    {true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers are written as "%.9g" writes the float: the float's own digits.
TEST_F(BandRules, NumbersAreTheFloatsDigits) {
    // Nine digits show the float actually held, so 220.3f appears as 220.300003. 4294967295 rounds
    // to the float 4294967296 and prints as 4.2949673e+09, and -16777217 has no exact float and
    // becomes -16777216. In the last row 999.5 is below 1000, so the band stays clear and the
    // description is empty.
    const struct {
        Band band;
        float threshold;
        Json::Value value;
        const char* value_text;
        const char* description;
    } kCases[] = {
        {Band::kUp, 230, 235.5, "235.5", "当前值235.5高于阈值:230"},
        {Band::kUp, 220.3f, 230, "230", "当前值230高于阈值:220.300003"},
        {Band::kLow, 0.5f, 0.1, "0.100000001", "当前值0.100000001低于阈值:0.5"},
        {Band::kUp, 0.1f, Json::Value(4294967295u), "4.2949673e+09",
         "当前值4.2949673e+09高于阈值:0.100000001"},
        {Band::kLow, -1e-7f, -16777217, "-16777216", "当前值-16777216低于阈值:-1.00000001e-07"},
        {Band::kUp, 1000, 999.5, "999.5", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value_text);
        // Both directions are emptied because the rows switch between them. A band left from the
        // previous row would add a second check, and one in the same direction could pass on its
        // state.
        device_.Bands(Band::kUp).clear();
        device_.Bands(Band::kLow).clear();
        device_.SetBand(c.band, "volt", "V001", c.threshold, c.threshold, 1);
        device_.Values()["volt"] = c.value;
        const std::vector<Args> checks = Round();
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].at(kText), c.value_text);
        EXPECT_EQ(checks[0].at(kDescription), c.description);
    }
}

// Without a numeric value a band is not evaluated: no call, and its state
// carries over to the next round that has a number again.
TEST_F(BandRules, MissingOrNonNumericValueKeepsState) {
    // The band is first raised with 231, because a state that is kept can only be told from a
    // fresh one if it is true.
    device_.SetBand(Band::kUp, "volt", "V001", 230, 220, 2);
    device_.Values()["volt"] = 231;
    ASSERT_EQ(Round().size(), 1u);
    ASSERT_TRUE(device_.BandState(Band::kUp, "volt"));

    Json::Value array(Json::arrayValue);
    // 200 is below the recovery value of 220. If the number inside the array or the string "200"
    // were read as a value, the band would clear and the state check would fail.
    array.append(200);
    // A boolean counts as not numeric here, although the comparison rules of mode 3 treat it as 0
    // or 1. Taken as 0, false would clear this band.
    const Json::Value kNotNumbers[] = {Json::Value("200"), Json::Value(false), array,
                                       Json::Value(Json::nullValue)};
    for (const Json::Value& value : kNotNumbers) {
        device_.Values()["volt"] = value;
        EXPECT_TRUE(Round().empty()) << value.toStyledString();
        EXPECT_TRUE(device_.BandState(Band::kUp, "volt"));
    }
    device_.Values().removeMember("volt");
    // Another signal keeps the values object from being empty, so the round has data and lacks
    // only the one this band needs.
    device_.Values()["amp"] = 200;
    EXPECT_TRUE(Round().empty());
    EXPECT_FALSE(device_.CurrentValues().isMember("volt")) << "mode 5 adds no member";
    EXPECT_TRUE(device_.BandState(Band::kUp, "volt"));

    // 225 lies between recovery value and threshold, where a band keeps what it had. It reports
    // true only because the alarm from before the unusable values is still in force; a band
    // starting from clear would report false.
    device_.Values()["volt"] = 225;
    EXPECT_EQ(
        Round(),
        (std::vector<Args>{{"2", "volt", "V001", "225", "当前值225高于阈值:230", "true", "1"}}));
    // Reaching the recovery value exactly ends the alarm, and the round that clears it still makes
    // its call, with "false" and no description.
    device_.Values()["volt"] = 220;
    EXPECT_EQ(Round(), (std::vector<Args>{{"2", "volt", "V001", "220", "", "false", "1"}}));
}

TEST_F(BandRules, NoValuesOrNoBandsMakeNoCall) {
    // The signal is named "0" and the threshold is 0, so a value of 1 would raise the band. This
    // makes it visible if the bare 5, the string "0" or element 0 of the array below were taken
    // for the signal's value.
    device_.SetBand(Band::kUp, "0", "V001", 0, 0, 1);
    const Json::Value kNotObjects[] = {Json::Value(Json::nullValue), Json::Value(5),
                                       Json::Value("0")};
    for (const Json::Value& values : kNotObjects) {
        device_.Values() = values;
        EXPECT_TRUE(Round().empty()) << values.toStyledString();
    }
    device_.Values() = Json::Value(Json::arrayValue);
    device_.Values().append(1);
    EXPECT_TRUE(Round().empty());

    // The reverse situation: the values now hold a usable number under "0", but no band asks for
    // it.
    device_.Bands(Band::kUp).clear();
    device_.Values() = Json::Value(Json::objectValue);
    device_.Values()["0"] = 1;
    EXPECT_TRUE(Round().empty());
    // Five rounds have run: three with non-objects, one with an array and one without bands. The
    // count shows that the values are fetched once in each, even when there is nothing to
    // evaluate.
    EXPECT_EQ(device_.GenJsonDataCalls(), 5);
}

// The bands in the order up, up2, low, low2; within each, the signals in
// byte order of their names.
TEST_F(BandRules, CallOrderIsBandThenSignalName) {
    // Neither the signals nor the bands below are listed in the expected order, so a result that
    // merely followed insertion would fail.
    const char* kSignals[] = {"电压", "b", "a", "B", "a_"};
    const struct {
        Band band;
        const char* suffix;
    } kBands[] = {
        {Band::kLow2, "004"}, {Band::kUp, "001"}, {Band::kLow, "003"}, {Band::kUp2, "002"}};
    for (const auto& band : kBands) {
        for (const char* signal : kSignals) {
            // The alarm id joins signal and band, for example "a_003", so one string identifies
            // each call. With 50 against 100 the lower bands are raised and the upper ones are
            // not, yet both kinds are expected to report.
            device_.SetBand(band.band, signal, std::string(signal) + band.suffix, 100, 100, 1);
            device_.Values()[signal] = 50;
        }
    }
    std::vector<std::string> order;
    for (const Args& args : Round()) order.push_back(args.at(kAlarmId));
    std::vector<std::string> expected;
    // Byte order puts the capital B (0x42) before a (0x61), a before its extension a_, and the
    // UTF-8 name, whose first byte is above 0x7F, last. Four bands of five signals make 20 calls.
    for (const char* suffix : {"001", "002", "003", "004"}) {
        for (const char* signal : {"B", "a", "a_", "b", "电压"}) {
            expected.push_back(std::string(signal) + suffix);
        }
    }
    EXPECT_EQ(order, expected);
}

// Loading the settings again rebuilds every band out of alarm, so a value
// between recovery value and threshold then reports false in all four.
TEST_F(BandRules, ReloadResetsEveryState) {
    qz::test::TempWorkDir dir;
    // The recovery values are set far apart on purpose: the upper bands clear only at 220 and 200,
    // the lower ones at 250 and 260. Their hold ranges overlap, so all four bands can be raised at
    // the same time. The ID "X" gets a suffix per band, giving X001 to X004 in the order up, up2,
    // low, low2.
    const Json::Value settings = qz::test::ParseJson(R"({
        "appSetting": {"b_mode": 5},
        "thresholdSetting": {"s1": {"ID": "X", "SignalName": "volt",
            "UpValue": 230, "UpReconverValue": 220, "UpAlarmLevel": 1,
            "Up2Value": 240, "Up2ReconverValue": 200, "Up2AlarmLevel": 2,
            "LowValue": 180, "LowReconverValue": 250, "LowAlarmLevel": 3,
            "Low2Value": 170, "Low2ReconverValue": 260, "Low2AlarmLevel": 4}}})");
    qz::streams::CoutCapture quiet;
    device_.InitSetting(settings);
    const Band kAll[] = {Band::kUp, Band::kUp2, Band::kLow, Band::kLow2};

    // One value can't raise both directions, so it takes two rounds: 165 is below 180 and 170, and
    // 241 is above 230 and 240 while still short of the lower recovery values 250 and 260.
    device_.Values()["volt"] = 165;  // raises both lower bands
    Round();
    device_.Values()["volt"] = 241;  // raises both upper bands, holds the lower ones
    Round();
    // Confirms the starting point; without four raised bands the checks after the reload would
    // prove nothing.
    for (Band band : kAll) ASSERT_TRUE(device_.BandState(band, "volt"));

    device_.InitSetting(settings);
    for (Band band : kAll) EXPECT_FALSE(device_.BandState(band, "volt"));
    // 225 lies in the hold range of every band: 220 to 230, 200 to 240, 180 to 250 and 170 to 260.
    // A band that had kept its alarm would report "true" here, so four times "false" shows that
    // the reload cleared the states.
    device_.Values()["volt"] = 225;
    EXPECT_EQ(Round(), (std::vector<Args>{{"1", "volt", "X001", "225", "", "false", "1"},
                                          {"2", "volt", "X002", "225", "", "false", "1"},
                                          {"3", "volt", "X003", "225", "", "false", "1"},
                                          {"4", "volt", "X004", "225", "", "false", "1"}}));
}

}  // namespace
