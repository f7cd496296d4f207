// Mode 3: every comparison rule logs one line, compares its value with the
// host's threshold for its alarm id and hands the outcome to the host's
// two-state alarm check.

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <json/writer.h>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/support/hosted_device.h"
#include "tests/support/rules_test_driver.h"

namespace {

using qz::host::HostCall;
using qz::test::CallsOf;
using qz::test::RulesTestDevice;
using Args = std::vector<std::string>;
using namespace qz::host::arg::check_threshold_bool;
using Lines = std::vector<std::string>;

// Keeps the order in which the calls were recorded, so a whole round can be compared with one list
// of argument lists, order included.
std::vector<Args> ArgsOf(const std::vector<HostCall>& calls) {
    std::vector<Args> args;
    for (const HostCall& call : calls) args.push_back(call.args);
    return args;
}

// A one-element array: ArrayOf(300) is [300]. The number inside would pass as a value by itself,
// so a rule that looked into the container would be noticed.
Json::Value ArrayOf(int value) {
    Json::Value array(Json::arrayValue);
    array.append(value);
    return array;
}

Json::Value ObjectOf(int value) {
    Json::Value object(Json::objectValue);
    object["v"] = value;
    return object;
}

// Each test sets up rules, alarm tables and values on device_, runs Round() and then reads the
// logged lines and the recorded calls. The runtime is reset on both sides of a test, because the
// alarm tables and the call record belong to the host and would otherwise carry over into the next
// test.
class ComparisonRules : public ::testing::Test {
protected:
    void SetUp() override {
        qz::host::ResetRuntime();
        device_.SetMode(3);
    }
    void TearDown() override { qz::host::ResetRuntime(); }

    // An alarm id as the host holds it.
    void SetAlarm(const std::string& alarm_id, int level, float threshold) {
        // Level and threshold live in two separate host tables under the same id. A test that
        // leaves out SetAlarm for an id therefore has neither entry when the round starts.
        qz::host::AlarmLevels(device_)[alarm_id] = level;
        qz::host::AlarmThresholds(device_)[alarm_id] = threshold;
    }

    // One round; the rule lines it logged (without the round's own line).
    Lines Round() {
        // The capture must exist before process() runs, since the rule lines go to standard
        // output. Recorded calls are not cleared here, so a test with several rounds calls
        // ClearCalls() itself before each one.
        qz::streams::CoutCapture out;
        device_.process(0, false);
        Lines lines = out.Lines();
        // A non-fatal check, because gtest's ASSERT macros only work in functions that return
        // void. The if below then keeps back() and pop_back() away from an empty vector.
        EXPECT_FALSE(lines.empty());
        if (!lines.empty()) {
            // rfind with position 0 can only match at the start of the string, so this is a prefix
            // test. The closing line is removed so that tests count rule lines alone.
            EXPECT_EQ(lines.back().rfind("rvSize is ", 0), 0u) << lines.back();
            lines.pop_back();
        }
        return lines;
    }

    // Returns the checks recorded since the last reset or ClearCalls(), not just those of the
    // latest round.
    std::vector<Args> Checks() const { return ArgsOf(CallsOf(device_, "CheckThresholdBool")); }

    RulesTestDevice device_;
};

// Expected lines follow the sorted rule keys, not the order of insertion: amp, big_x, freq_x,
// temp_x, text_x, volt_hi, volt_lo. Thresholds appear with a stream's default six significant
// digits, so 1234567 reads 1.23457e+06, while the JSON value 4294967295 keeps all its digits. A4
// has no table entries and therefore shows level 0 and threshold 0.
TEST_F(ComparisonRules, LogsOneLinePerRuleInKeyOrder) {
    device_.Alarms()["volt_hi"] = "A1,upper";
    device_.Alarms()["volt_lo"] = "A2,lower";
    device_.Alarms()["amp"] = "A3,equal";        // no "_": the key is the data name
    device_.Alarms()["freq_x"] = "A4";           // no ",": id and word are the whole value
    device_.Alarms()["temp_x"] = "A5,notequal";  // no value at all
    device_.Alarms()["text_x"] = "A6,equal";
    device_.Alarms()["big_x"] = "A7,upper";
    SetAlarm("A1", 2, 250.0f);
    SetAlarm("A2", 1, 180.5f);
    SetAlarm("A3", 3, 0.1f);
    SetAlarm("A5", 1, 30.0f);
    SetAlarm("A6", 1, 0.0f);
    SetAlarm("A7", 1, 1234567.0f);
    device_.Values()["volt"] = 300;
    device_.Values()["amp"] = 12.5;
    device_.Values()["freq"] = -50;
    device_.Values()["text"] = "on";
    // Larger than a signed 32-bit int can hold; a detour through int would change the logged
    // number.
    device_.Values()["big"] = 4294967295u;

    EXPECT_EQ(
        Round(),
        (Lines{
            "dataName:amp alarmId:A3 alarmComp:equal level:3 realvalue:12.5 vs 0.1",
            "dataName:big alarmId:A7 alarmComp:upper level:1 realvalue:4294967295 vs 1.23457e+06",
            "dataName:freq alarmId:A4 alarmComp:A4 level:0 realvalue:-50 vs 0",
            "dataName:temp alarmId:A5 alarmComp:notequal level:1 realvalue:null vs 30",
            "dataName:text alarmId:A6 alarmComp:equal level:1 realvalue:\"on\" vs 0",
            "dataName:volt alarmId:A1 alarmComp:upper level:2 realvalue:300 vs 250",
            "dataName:volt alarmId:A2 alarmComp:lower level:1 realvalue:300 vs 180.5",
        }));
}

// The value in the log line and in the description is spelled exactly as
// the JSON library writes it to a stream, for every kind of number.
TEST_F(ComparisonRules, ValueTextIsTheJsonLibrarysOwn) {
    // Covers both ends of the 64-bit integer range, negative zero, the smallest positive double
    // and infinity, where number formatting is most likely to differ. The lowest Int64 is written
    // as a subtraction because 9223372036854775808 does not fit in a signed long long literal.
    const Json::Value values[] = {
        Json::Value(),
        Json::Value(true),
        Json::Value(false),
        Json::Value(0),
        Json::Value(-7),
        Json::Value(Json::Int64(-9223372036854775807LL - 1)),
        Json::Value(Json::UInt64(18446744073709551615ULL)),
        Json::Value(0.1),
        Json::Value(-0.0),
        Json::Value(2.5),
        Json::Value(250.0),
        Json::Value(1e21),
        Json::Value(1e300),
        Json::Value(5e-324),
        Json::Value(123456789.125),
        Json::Value(1.0 / 3.0),
        Json::Value(std::numeric_limits<double>::infinity()),
        Json::Value("a \"quoted\" text"),
    };
    // The level must not be 0, or no rule would reach the check. The threshold of 0 makes some
    // values compare as equal, such as false and -0.0, but a call is expected for either outcome,
    // so the test counts calls and leaves the result alone.
    SetAlarm("A1", 1, 0.0f);
    device_.AlarmDescriptions()["A1"] = "d:";
    device_.Alarms()["v_x"] = "A1,notequal";
    for (const Json::Value& value : values) {
        // The expected text comes from the library at run time instead of being spelled out, so
        // the test holds whatever digits the library chooses for a double.
        std::ostringstream written;
        written << value;
        device_.Values()["v"] = value;
        // Without this the checks of earlier values would still be in the record and the count of
        // 1 below would fail from the second number on.
        qz::host::ClearCalls();
        const Lines lines = Round();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "dataName:v alarmId:A1 alarmComp:notequal level:1 realvalue:" +
                                written.str() + " vs 0");
        const std::vector<Args> checks = Checks();
        // Booleans are named explicitly because they take part in comparisons too. The null value
        // and the string are the two entries that reach the else branch.
        if (value.isNumeric() || value.isBool()) {
            ASSERT_EQ(checks.size(), 1u) << written.str();
            // The value is appended to the configured description with nothing in between: "d:"
            // and 2.5 give "d:2.5".
            EXPECT_EQ(checks[0].at(kDescription), "d:" + written.str());
        } else {
            EXPECT_TRUE(checks.empty()) << written.str();
        }
    }
}

// A level of 0, also the one that a missing entry reads as, stops the rule
// after its line; the lookups leave entries of 0 behind in the host's tables.
TEST_F(ComparisonRules, LevelZeroOrNoLevelMakesNoCall) {
    // The two ways to reach level 0: A1 has no entries at all, while A2 has an explicit 0 next to
    // a real threshold. With 300 against 500, A2 would be active if its level allowed the check.
    device_.Alarms()["volt_hi"] = "A1,upper";
    device_.Alarms()["volt_lo"] = "A2,lower";
    SetAlarm("A2", 0, 500.0f);
    device_.Values()["volt"] = 300;

    EXPECT_EQ(Round().size(), 2u);
    EXPECT_TRUE(Checks().empty());
    EXPECT_EQ(qz::host::AlarmLevels(device_), (std::map<std::string, int>{{"A1", 0}, {"A2", 0}}));
    EXPECT_EQ(qz::host::AlarmThresholds(device_),
              (std::map<std::string, float>{{"A1", 0.0f}, {"A2", 500.0f}}));
    // Names and descriptions stay without entries, so a rule stopped by its level must not have
    // left any behind in these two tables.
    EXPECT_TRUE(device_.AlarmNames().empty());
    EXPECT_TRUE(device_.AlarmDescriptions().empty());
}

// One row of the table below. The name becomes part of the gtest test name, so it has to be unique
// and made of letters, digits and underscores.
struct ComparisonCase {
    const char* name;
    Json::Value value;
    float threshold;
    const char* word;
    bool active;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// ComparisonCase. Failures then show the case name instead of a dump of the struct's bytes.
void PrintTo(const ComparisonCase& c, std::ostream* out) { *out << c.name; }

class ComparisonWord : public ComparisonRules,
                       public ::testing::WithParamInterface<ComparisonCase> {};

// Numbers compare as numbers whatever their JSON type, against the host's
// float threshold widened to double; booleans as 0 and 1.
TEST_P(ComparisonWord, ComparesValueWithThreshold) {
    const ComparisonCase& c = GetParam();
    device_.Alarms()["volt_x"] = std::string("A1,") + c.word;
    SetAlarm("A1", 2, c.threshold);
    device_.Values()["volt"] = c.value;
    Round();
    const std::vector<Args> checks = Checks();
    // An inactive comparison is also expected to make its call, with "false" as the outcome, so
    // the count is 1 for every row.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].at(kActive), c.active ? "true" : "false");
}

// Equality counts for neither "upper" nor "lower": 250 against 250 is false for both. The double
// 0.1 differs from 0.1f, which widens to about 0.1000000015, so "equal" is false there and true
// once the value is widened from the same float. 4294967295 against 2147483647.0f, which rounds to
// 2147483648, is true only if the value stays unsigned.
INSTANTIATE_TEST_SUITE_P(
    Words, ComparisonWord,
    ::testing::Values(
        ComparisonCase{"int_300_upper_250", 300, 250.0f, "upper", true},
        ComparisonCase{"int_300_lower_250", 300, 250.0f, "lower", false},
        ComparisonCase{"int_300_equal_250", 300, 250.0f, "equal", false},
        ComparisonCase{"int_300_notequal_250", 300, 250.0f, "notequal", true},
        ComparisonCase{"int_200_upper_250", 200, 250.0f, "upper", false},
        ComparisonCase{"int_200_lower_250", 200, 250.0f, "lower", true},
        ComparisonCase{"int_300_equal_300", 300, 300.0f, "equal", true},
        ComparisonCase{"int_300_notequal_300", 300, 300.0f, "notequal", false},
        ComparisonCase{"int_250_upper_250", 250, 250.0f, "upper", false},
        ComparisonCase{"int_250_lower_250", 250, 250.0f, "lower", false},
        ComparisonCase{"negative_int_lower_0", -5, 0.0f, "lower", true},
        ComparisonCase{"uint_300_upper_250", Json::Value(300u), 250.0f, "upper", true},
        ComparisonCase{"uint_max_upper_float_max_int", Json::Value(4294967295u), 2147483647.0f,
                       "upper", true},
        ComparisonCase{"real_250_5_upper_250", 250.5, 250.0f, "upper", true},
        ComparisonCase{"real_249_5_lower_250", 249.5, 250.0f, "lower", true},
        ComparisonCase{"real_250_equal_250", 250.0, 250.0f, "equal", true},
        ComparisonCase{"real_0_1_equal_float_0_1", 0.1, 0.1f, "equal", false},
        ComparisonCase{"real_0_1_notequal_float_0_1", 0.1, 0.1f, "notequal", true},
        ComparisonCase{"widened_float_0_1_equal", static_cast<double>(0.1f), 0.1f, "equal", true},
        ComparisonCase{"true_equal_1", true, 1.0f, "equal", true},
        ComparisonCase{"false_lower_0_5", false, 0.5f, "lower", true},
        ComparisonCase{"true_upper_0_5", true, 0.5f, "upper", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Values that are not numbers are passed over like a missing one, whatever
// the word: the line is written, nothing is compared.
TEST_F(ComparisonRules, ValuesThatAreNotNumbersArePassedOver) {
    SetAlarm("A1", 2, 250.0f);
    // Four keys with the same data name, volt, and the same alarm id. In key order volt_equal
    // comes first, which is why lines[0] below is the "equal" rule.
    for (const char* word : {"upper", "lower", "equal", "notequal"}) {
        device_.Alarms()[std::string("volt_") + word] = std::string("A1,") + word;
    }
    const struct {
        Json::Value value;
        const char* text;
    } kValues[] = {
        {Json::Value("300"), "\"300\""},
        {Json::Value(Json::nullValue), "null"},
    };
    for (const auto& v : kValues) {
        SCOPED_TRACE(v.text);
        qz::host::ClearCalls();
        device_.Values()["volt"] = v.value;
        const Lines lines = Round();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], std::string("dataName:volt alarmId:A1 alarmComp:equal level:2 "
                                        "realvalue:") +
                                v.text + " vs 250");
        EXPECT_TRUE(Checks().empty());
    }
    for (const Json::Value& value : {ArrayOf(300), ObjectOf(300)}) {
        qz::host::ClearCalls();
        device_.Values()["volt"] = value;
        // The JSON library writes these over several lines.
        int rule_lines = 0;
        // Counts the lines that begin a rule, since the total depends on how the library lays out
        // the container. The bool adds 1 for a match and 0 otherwise.
        for (const std::string& line : Round()) rule_lines += line.rfind("dataName:", 0) == 0;
        EXPECT_EQ(rule_lines, 4);
        EXPECT_TRUE(Checks().empty()) << value.toStyledString();
    }
    device_.Values().removeMember("volt");
    qz::host::ClearCalls();
    Round();
    EXPECT_TRUE(Checks().empty());
    EXPECT_TRUE(device_.CurrentValues().isMember("volt")) << "a missing value leaves a null member";
}

// Words are matched exactly; a value without a comma is its own word, so
// only an alarm id that happens to be one of the four words makes a call.
TEST_F(ComparisonRules, UnknownWordMakesNoCall) {
    // Each of the first five values misses the four words in its own way: no comma, a capital
    // letter, a trailing space, an empty word, and a second comma. Cutting "upper,lower" down to
    // "upper" would make a call, as 300 is above 250.
    device_.Alarms()["volt_a"] = "A1";
    device_.Alarms()["volt_b"] = "A1,Upper";
    device_.Alarms()["volt_c"] = "A1,upper ";
    device_.Alarms()["volt_d"] = "A1,";
    device_.Alarms()["volt_e"] = "A1,upper,lower";
    device_.Alarms()["volt_f"] = "upper";
    SetAlarm("A1", 2, 250.0f);
    // The rule "upper" uses its whole value as id and as word, so this entry gives it a level and
    // a threshold. It accounts for the single call expected below.
    SetAlarm("upper", 4, 250.0f);
    device_.Values()["volt"] = 300;

    EXPECT_EQ(Round().size(), 6u);
    EXPECT_EQ(Checks(), (std::vector<Args>{{"4", "upper", "upper", "", "300", "true", "1"}}));
}

// The alarm id fills both the signal and the alarm position, and the alarm's name goes in the
// position after them. Calls follow the rule keys, so amp_eq (A3) comes before volt_hi (A1) and
// volt_lo (A2). A2 has no name or description and gets an empty name and the bare value "300"; 300
// is not below 180, so its outcome is "false".
TEST_F(ComparisonRules, CheckThresholdBoolGetsLevelIdsNameDescriptionAndResult) {
    device_.Alarms()["volt_hi"] = "A1,upper";
    device_.Alarms()["volt_lo"] = "A2,lower";
    device_.Alarms()["amp_eq"] = "A3,equal";
    SetAlarm("A1", 2, 250.0f);
    SetAlarm("A2", 5, 180.0f);
    SetAlarm("A3", 1, 12.5f);
    device_.AlarmNames()["A1"] = "市电电压";
    device_.AlarmDescriptions()["A1"] = "NM1;0406001;1;";
    device_.AlarmNames()["A3"] = "电流";
    device_.AlarmDescriptions()["A3"] = "NM3;;;";
    device_.Values()["volt"] = 300;
    device_.Values()["amp"] = 12.5;

    Round();

    EXPECT_EQ(Checks(), (std::vector<Args>{
                            {"1", "A3", "A3", "电流", "NM3;;;12.5", "true", "1"},
                            {"2", "A1", "A1", "市电电压", "NM1;0406001;1;300", "true", "1"},
                            {"5", "A2", "A2", "", "300", "false", "1"},
                        }));
}

}  // namespace
