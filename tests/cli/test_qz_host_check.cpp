// `qz-host check`: the report a field engineer reads before commissioning,
// and its exit status (0 clean, 1 warnings, 2 errors).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::HostRun;
using qz::test::RunHost;

std::string Output(const HostRun& run) {
    std::string text;
    for (const std::string& line : run.lines) text += line + "\n";
    return text;
}

// Settings of one device with data id 17; `app` goes into "appSetting".
std::string Devices(const std::string& app, const std::string& thresholds = "{}") {
    return R"([{"dataId": 17, "settings": {"appSetting": {)" + app + R"(}, "thresholdSetting": )" +
           thresholds + "}}]";
}

constexpr const char* kAllModesSet = R"("di1_mode": 0, "di2_mode": 1, "di3_mode": "0")";

class QzHostCheck : public ::testing::Test {
protected:
    HostRun Check(const std::string& devices) const {
        dir_.Write("devices.json", devices);
        return RunHost({"check", dir_.Path() + "/devices.json", "--quiet-plugin"});
    }

    qz::test::TempWorkDir dir_;
};

TEST_F(QzHostCheck, CleanConfigurationReportsModeFileAndRules) {
    dir_.Write("ini/qz_ac_pdu.ini", "[AI]\n[ALARM]\n[other]\nx=1\n");
    const HostRun run = Check(Devices(std::string(R"("b_mode": 2, )") + kAllModesSet));
    EXPECT_EQ(run.exit_code, 0) << Output(run) << run.errors;
    const std::string report = Output(run);
    for (const char* part : {"device 17\n", "  device type: qz_ac_pdu\n",
                             "  operator mode: 2 (telecom: no rules of the engine)\n",
                             "  threshold file: ./ini/qz_ac_pdu.ini\n",
                             "  rules: 0 AI, 0 ALARM, 0 band, 0 mobile alarm texts\n",
                             "  note: the supply alarms are reported in operator mode 1 only\n",
                             "check: 1 device, 0 errors, 0 warnings\n"}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    }
    EXPECT_EQ(report.find("warning:"), std::string::npos) << report;
}

// `check` and `--version` name the plug-in's version, read from its notes.
TEST_F(QzHostCheck, ReportsThePluginsVersion) {
    dir_.Write("devices.json", Devices(std::string(R"("b_mode": 2, )") + kAllModesSet));
    const std::string line = std::string("plug-in ") + QZ_PLUGIN_PATH + ": version " +
                             QZ_FULL_VERSION + ", build " + QZ_BUILD_ID;
    const std::vector<std::string> commands[] = {
        {"check", dir_.Path() + "/devices.json", "--quiet-plugin"},
        {"--plugin", QZ_PLUGIN_PATH, "--version"}};
    for (const std::vector<std::string>& command : commands) {
        const HostRun run = RunHost(command);
        EXPECT_EQ(run.exit_code, 0) << command[0] << "\n" << Output(run) << run.errors;
        EXPECT_NE(Output(run).find(line + "\n"), std::string::npos) << Output(run);
    }
}

// Each flaw alone gives its warning and exit status 1.
TEST_F(QzHostCheck, FlawsGiveWarnings) {
    struct Case {
        const char* name;
        const char* file_name;
        const char* file;
        std::string devices;
        std::vector<std::string> warnings;
        unsigned count;  // warnings in all
    };
    const std::string mode1 = std::string(R"("b_mode": 1, )") + kAllModesSet;
    const std::string mode3 = std::string(R"("b_mode": 3, )") + kAllModesSet;
    const std::string mode5 = std::string(R"("b_mode": 5, )") + kAllModesSet;
    const Case cases[] = {
        {"inert_ai_rule_and_short_id",
         "ini/17.ini",
         "[AI]\nvolts=40F4F01,mains\n[ALARM]\nvolts_hi=40F4F0101001,upper\n",
         Devices(mode1),
         {"warning: AI rule volts: signal id \"40F4F01\" is shorter than 9 characters",
          "warning: AI rule volts is never evaluated: qz_ac_pdu fills no current values"},
         2},
        {"unknown_comparison_word",
         "ini/mobile/17.yaml",
         "ALARM:\n  volts_hi: \"40F4F0101001,bigger\"\n",
         Devices(mode3),
         {"warning: ALARM rule volts_hi: comparison \"bigger\" is none of upper, lower, equal, "
          "notequal",
          "warning: ALARM rule volts_hi is never evaluated"},
         2},
        {"recovery_on_the_alarm_side",
         nullptr,
         nullptr,
         Devices(mode5, R"({"a": {"ID": "0100", "SignalName": "volts",
             "UpValue": 230, "UpReconverValue": 240, "UpAlarmLevel": 1,
             "LowValue": 180, "LowReconverValue": "170", "LowAlarmLevel": 2}})"),
         {"warning: upper band up of volts: recovery 240 lies above threshold 230",
          "warning: lower band low of volts: recovery 170 lies below threshold 180",
          "warning: band up of volts is never evaluated",
          "warning: band low of volts is never evaluated"},
         4},
        {"input_mode_never_set",
         nullptr,
         nullptr,
         Devices(R"("di1_mode": 1, "di2": "5", "di3_mode": null)"),
         {"warning: \"di2_mode\" is not set: input 2 (DI channel 5) is in alarm while it reads 0",
          "warning: \"di3_mode\" is not set: input 3 (DI channel 3)"},
         2},
        {"unknown_operator_mode",
         nullptr,
         nullptr,
         Devices(std::string(R"("b_mode": "4", )") + kAllModesSet),
         {"warning: operator mode 4 is none of 1, 2, 3, 5"},
         1},
        {"delay_longer_than_an_hour",  // an hour itself is no warning; negative shows as 0
         nullptr,
         nullptr,
         Devices(std::string(R"("di1_alarm_delay": 3600, "di2_clear_delay": "3601",
                                "di3_alarm_delay": -9, )") +
                 kAllModesSet),
         {"input 1 delays: alarm 3600 s, recovery 0 s",
          "warning: \"di2_clear_delay\" is 3601 s, longer than an hour: input 2's alarm clears "
          "only after normal has lasted that long",
          "input 3 delays: alarm 0 s, recovery 0 s"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Remove("ini");
        if (c.file_name != nullptr) dir_.Write(c.file_name, c.file);
        const HostRun run = Check(c.devices);
        const std::string report = Output(run);
        EXPECT_EQ(run.exit_code, 1) << report << run.errors;
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(report.find("  " + warning), std::string::npos) << warning << "\n" << report;
        }
        const std::string count = std::to_string(c.count) + " warning";
        EXPECT_NE(report.find(", 0 errors, " + count), std::string::npos) << report;
    }
}

TEST_F(QzHostCheck, ErrorsGiveExitStatusTwo) {
    dir_.Write("ini/17.ini", "[AI]\nvolts=40F4F0101001,mains\n");  // mode 1 needs [ALARM]
    const HostRun broken = Check(Devices(kAllModesSet));
    EXPECT_EQ(broken.exit_code, 2);
    EXPECT_NE(Output(broken).find("  error: device 17: InitSetting failed: "), std::string::npos)
        << Output(broken);
    EXPECT_NE(Output(broken).find("check: 1 device, 1 error, "), std::string::npos);

    const HostRun invalid = Check("[{\"dataId\": 17}");
    EXPECT_EQ(invalid.exit_code, 2);
    EXPECT_NE(invalid.errors.find("devices.json:1:16: "), std::string::npos) << invalid.errors;

    // A plug-in that cannot be loaded ends a run with 3, and check with 2.
    dir_.Write("good.json", Devices(kAllModesSet));
    const HostRun unloadable =
        RunHost({"check", dir_.Path() + "/good.json", "--plugin", dir_.Path() + "/none.so"});
    EXPECT_EQ(unloadable.exit_code, 2);
    EXPECT_NE(unloadable.errors.find("cannot load the plug-in: "), std::string::npos)
        << unloadable.errors;
}

TEST_F(QzHostCheck, BundledExampleWarnsOfItsInertRule) {
    const HostRun run = RunHost({"check", "--example", "--quiet-plugin"});
    EXPECT_EQ(run.exit_code, 1) << Output(run) << run.errors;
    EXPECT_NE(Output(run).find("  threshold file: ./ini/17.yaml\n"), std::string::npos);
    EXPECT_NE(Output(run).find("warning: AI rule value1 is never evaluated"), std::string::npos);
}

}  // namespace
