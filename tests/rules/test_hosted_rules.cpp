// The shipped driver with rules loaded in each mode that evaluates them. It
// provides no current values, so the engine's rules find nothing to check:
// they call the host for nothing, and mode 3 logs every rule with a null
// value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::HostedDevice;
using qz::test::ParseJson;

// The host's tables, filled so that every rule would be checked and every
// value reported if the driver had any values.
const char* const kHostConfig = R"({
    "alarmLevels": {"AL1": 2, "AL2": 1},
    "alarmThresholds": {"AL1": 0.5, "AL2": 1},
    "baoSettings": {"40F6F0101001": {"periodMinutes": 0, "absolute": 0},
                    "40F4F0101001": {"periodMinutes": 0, "absolute": 0}}})";

const char* const kRulesFile =
    "[AI]\n"
    "value1=40F4F0101001,市电供电状态\n"
    "value2=40F4F0201001,油机供电状态\n"
    "[ALARM]\n"
    "value1_a=AL1,upper\n"
    "value2_b=AL2,notequal\n";

class HostedRules : public ::testing::Test {
protected:
    HostedRules() : device_(17, ParseJson(kHostConfig)) { dir_.Write("ini/17.ini", kRulesFile); }

    // Loads the settings, then runs two rounds; their output lines.
    std::vector<std::string> LoadAndRun(const char* settings) {
        {
            qz::streams::CoutCapture quiet;
            device_->InitSetting(ParseJson(settings));
        }
        device_.Clear();
        qz::streams::CoutCapture out;
        device_->process(0, false);
        device_->process(0, false);
        return out.Lines();
    }

    // The band or rule checks the rounds made, other than the driver's own
    // three supply alarms.
    std::vector<std::string> EngineChecks() const {
        std::vector<std::string> ids;
        for (const auto& call : device_.Calls("CheckThresholdBool")) {
            const std::string& id = call.args.at(qz::host::arg::check_threshold_bool::kAlarmId);
            if (id != "40F4F0101001" && id != "40F4F0201001" && id != "40F4F0301001") {
                ids.push_back(id);
            }
        }
        return ids;
    }

    void ExpectNoEngineCall() const {
        EXPECT_TRUE(device_.Calls("CheckThreshold").empty());
        EXPECT_TRUE(device_.Calls("CheckAOReport").empty());
        EXPECT_TRUE(EngineChecks().empty());
        EXPECT_EQ(device_.Calls("SaveDeviceHistory").size(), 2u);
    }

    qz::test::TempWorkDir dir_;
    HostedDevice device_;
};

TEST_F(HostedRules, ModeOneChecksOnlyTheSupplyAlarms) {
    LoadAndRun(R"({"appSetting": {"b_mode": 1}})");
    ExpectNoEngineCall();
    EXPECT_EQ(device_.Calls("CheckThresholdBool").size(), 6u) << "three supply alarms a round";
    EXPECT_EQ(qz::host::BaoSettings(*device_).size(), 2u);
}

TEST_F(HostedRules, ModeThreeLogsEveryRuleWithNullValue) {
    const std::vector<std::string> lines = LoadAndRun(R"({
        "appSetting": {"b_mode": 3},
        "thresholdSetting": {"AL1": {"SignalName": "市电", "NMAlarmID": "N1", "ID": "I1",
                                     "SignalNumber": "1"}}})");
    ExpectNoEngineCall();
    EXPECT_TRUE(device_.Calls("CheckThresholdBool").empty());
    std::vector<std::string> rule_lines;
    for (const std::string& line : lines) {
        if (line.rfind("dataName:", 0) == 0) rule_lines.push_back(line);
    }
    const std::string first =
        "dataName:value1 alarmId:AL1 alarmComp:upper level:2 "
        "realvalue:null vs 0.5";
    const std::string second =
        "dataName:value2 alarmId:AL2 alarmComp:notequal level:1 "
        "realvalue:null vs 1";
    EXPECT_EQ(rule_lines, (std::vector<std::string>{first, second, first, second}));
}

TEST_F(HostedRules, ModeFiveEvaluatesNoBand) {
    LoadAndRun(R"({
        "appSetting": {"b_mode": 5},
        "thresholdSetting": {"s1": {"ID": "B1", "SignalName": "value1",
            "UpValue": 0, "UpReconverValue": 0, "UpAlarmLevel": 1,
            "LowValue": 2, "LowReconverValue": 2, "LowAlarmLevel": 1}}})");
    ExpectNoEngineCall();
    EXPECT_TRUE(device_.Calls("CheckThresholdBool").empty());
}

}  // namespace
