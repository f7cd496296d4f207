#pragma once

// Rules of every mode at hand for the rule test driver, and what the host
// has been told by it, for tests that compare a device that met a fault with
// one that did not.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "host/runtime/host_runtime.h"
#include "tests/support/hosted_device.h"
#include "tests/support/rules_test_driver.h"
#include "tests/support/work_dir.h"

namespace qz::test {

constexpr unsigned kRulesDataId = 17;

// The host's tables of every device here: levels and thresholds for the
// comparison rules, a change-of-value setting for signal "ua".
inline Json::Value RulesHostTables() {
    return ParseJson(R"({
        "alarmLevels": {"A1": 2, "A2": 1},
        "alarmThresholds": {"A1": 250, "A2": 100},
        "baoSettings": {"40F4F0101001": {"absolute": 2, "lastReportedValue": 10}}})");
}

// One operator mode's settings and threshold file.
struct RuleSetup {
    const char* settings;
    const char* file_name;  // under the working directory; null: no file
    const char* file_contents;
};

inline RuleSetup SetupOf(int mode) {
    switch (mode) {
        case 1:
            return {R"({"appSetting": {"b_mode": 1}})", "ini/17.ini",
                    "[AI]\nua=40F4F0101001,市电A相电压\nub=40F4F0102001,市电B相电压\n"
                    "[ALARM]\nua_high=A1,upper\n"};
        case 3:
            return {R"({"appSetting": {"b_mode": 3}, "thresholdSetting": {
                        "A1": {"SignalName": "ua", "NMAlarmID": "n1", "ID": "i1", "SignalNumber": 1},
                        "A2": {"SignalName": "ub"}}})",
                    "ini/17.yaml", "ALARM:\n  ua_high: A1,upper\n  ub_low: A2,lower\n"};
        default:
            return {R"({"appSetting": {"b_mode": 5}, "thresholdSetting": {
                        "a": {"ID": "0418101", "SignalName": "ua",
                              "UpValue": 250, "UpReconverValue": 240, "UpAlarmLevel": 2,
                              "Up2Value": 270, "Up2ReconverValue": 260, "Up2AlarmLevel": 1,
                              "LowValue": 180, "LowReconverValue": 190, "LowAlarmLevel": 2,
                              "Low2Value": 170, "Low2ReconverValue": 175, "Low2AlarmLevel": 1},
                        "b": {"ID": "0418102", "SignalName": "ub",
                              "UpValue": 250, "UpReconverValue": 240, "UpAlarmLevel": 2,
                              "LowValue": 180, "LowReconverValue": 190, "LowAlarmLevel": 2}}})",
                    nullptr, nullptr};
    }
}

inline void WriteSetup(const TempWorkDir& dir, const RuleSetup& setup) {
    if (setup.file_name != nullptr) dir.Write(setup.file_name, setup.file_contents);
}

// Current values of a few rounds that raise, hold and clear alarms of every
// mode's rules, and are due for change-of-value reports.
inline std::vector<Json::Value> RoundValues() {
    return {ParseJson(R"({"ua": 20, "ub": 200})"), ParseJson(R"({"ua": 255, "ub": 50})"),
            ParseJson(R"({"ua": 255, "ub": 50})"), ParseJson(R"({"ua": 245, "ub": 185})"),
            ParseJson(R"({"ua": 239, "ub": 195})")};
}

// What the host has last been told, per alarm, check and analog signal:
// the state the host's alarm engine and its reports hold.
class HostView {
public:
    void Add(const qz::host::HostCall& call) {
        namespace arg = qz::host::arg;
        const std::vector<std::string>& args = call.args;
        if (call.op == "CheckThresholdBool") {
            using namespace arg::check_threshold_bool;
            told_["alarm " + args.at(kSignalId) + "/" + args.at(kAlarmId)] = args.at(kActive);
        } else if (call.op == "CheckThreshold") {
            using namespace arg::check_threshold;
            told_["check " + args.at(kCheckId)] = args.at(kValue);
        } else if (call.op == "CheckAOReport") {
            using namespace arg::check_ao_report;
            told_["report " + args.at(kSignalId)] = args.at(kValue);
        }
    }
    void AddAll(const std::vector<qz::host::HostCall>& calls) {
        for (const auto& call : calls) Add(call);
    }
    const std::map<std::string, std::string>& Told() const { return told_; }

private:
    std::map<std::string, std::string> told_;
};

}  // namespace qz::test
