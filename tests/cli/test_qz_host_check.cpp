// `qz-host check`: the report a field engineer reads before commissioning,
// and its exit status (0 clean, 1 warnings, 2 errors).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::HostRun;
using qz::test::RunHost;

// Each line gets its newline back, the last one too, so a search text ending in "\n" also pins
// down the end of the line.
std::string Output(const HostRun& run) {
    std::string text;
    for (const std::string& line : run.lines) text += line + "\n";
    return text;
}

// Settings of one device with data id 17; `app` goes into "appSetting".
std::string Devices(const std::string& app, const std::string& thresholds = "{}") {
    // The text in app is pasted between the braces, so it must be a bare list of members, whereas
    // thresholds is a complete JSON value.
    return R"([{"dataId": 17, "settings": {"appSetting": {)" + app + R"(}, "thresholdSetting": )" +
           thresholds + "}}]";
}

// Setting all three modes avoids the warnings about unset ones, so a test sees only the flaw it
// brings in itself. The last value is a text on purpose: "0" must be read like 0.
constexpr const char* kAllModesSet = R"("di1_mode": 0, "di2_mode": 1, "di3_mode": "0")";

class QzHostCheck : public ::testing::Test {
protected:
    // Writes the settings into the work directory and runs the check on them, so a test has to put
    // its threshold files in place before this call.
    HostRun Check(const std::string& devices) const {
        dir_.Write("devices.json", devices);
        return RunHost({"check", dir_.Path() + "/devices.json", "--quiet-plugin"});
    }

    // The tests count on this directory being the current one: the host reports files as
    // ./ini/..., and some candidates are created by relative path. gtest builds a new fixture for
    // each test, so no files pass from one test to another.
    qz::test::TempWorkDir dir_;
};

TEST_F(QzHostCheck, CleanConfigurationReportsModeFileAndRules) {
    // No file is named after data id 17, so the one named after the device type is chosen. Its
    // [AI] and [ALARM] sections are empty, which gives the zero rule counts below.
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
    // The colon matters: the summary's "0 warnings" does not contain "warning:".
    EXPECT_EQ(report.find("warning:"), std::string::npos) << report;
}

// `check` and `--version` name the plug-in's version, read from its notes.
TEST_F(QzHostCheck, ReportsThePluginsVersion) {
    dir_.Write("devices.json", Devices(std::string(R"("b_mode": 2, )") + kAllModesSet));
    const std::string line = std::string("plug-in ") + QZ_PLUGIN_PATH + ": version " +
                             QZ_FULL_VERSION + ", build " + QZ_BUILD_ID;
    // Both ways to the version line are tried: the check report and the --version option.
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
    // A null file_name means that the case needs no threshold file. The texts in warnings are
    // searched for as parts of the report, so they may stop before the end of a line.
    struct Case {
        const char* name;
        const char* file_name;
        const char* file;
        std::string devices;
        std::vector<std::string> warnings;
        // The total is compared too, so a warning that nobody expected also fails the case.
        unsigned count;  // warnings in all
    };
    // The mode decides where the rules come from: these cases use ini/17.ini in mode 1,
    // ini/mobile/17.yaml in mode 3 and "thresholdSetting" in mode 5.
    const std::string mode1 = std::string(R"("b_mode": 1, )") + kAllModesSet;
    const std::string mode3 = std::string(R"("b_mode": 3, )") + kAllModesSet;
    const std::string mode5 = std::string(R"("b_mode": 5, )") + kAllModesSet;
    // In the band case the upper alarm starts at 230 but recovers at 240, and the lower one starts
    // at 180 but recovers at "170"; each gives one warning for the order and one for never being
    // evaluated, 4 in all. In the input case "di2" moves input 2 to channel 5, while input 3 stays
    // on channel 3, and a null mode counts as not set. The delay case lists three texts but counts
    // 1, because the lines for inputs 1 and 3 are plain report lines.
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
        // The cases share one work directory, so a threshold file left by the case before could be
        // found and change the warnings.
        dir_.Remove("ini");
        if (c.file_name != nullptr) dir_.Write(c.file_name, c.file);
        const HostRun run = Check(c.devices);
        const std::string report = Output(run);
        EXPECT_EQ(run.exit_code, 1) << report << run.errors;
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(report.find("  " + warning), std::string::npos) << warning << "\n" << report;
        }
        // Leaving off the plural ending lets the text match both "1 warning" and "2 warnings", and
        // the ", 0 errors, " put before it keeps 2 from matching 12.
        const std::string count = std::to_string(c.count) + " warning";
        EXPECT_NE(report.find(", 0 errors, " + count), std::string::npos) << report;
    }
}

TEST_F(QzHostCheck, ErrorsGiveExitStatusTwo) {
    // The missing [ALARM] section makes the set-up of the device fail, which counts as an error of
    // that device and not as a warning.
    dir_.Write("ini/17.ini", "[AI]\nvolts=40F4F0101001,mains\n");  // mode 1 needs [ALARM]
    const HostRun broken = Check(Devices(kAllModesSet));
    EXPECT_EQ(broken.exit_code, 2);
    EXPECT_NE(Output(broken).find("  error: device 17: InitSetting failed: "), std::string::npos)
        << Output(broken);
    // The text stops before the number of warnings, which this test leaves open.
    EXPECT_NE(Output(broken).find("check: 1 device, 1 error, "), std::string::npos);

    const HostRun invalid = Check("[{\"dataId\": 17}");
    EXPECT_EQ(invalid.exit_code, 2);
    EXPECT_NE(invalid.errors.find("devices.json:1:16: "), std::string::npos) << invalid.errors;

    // A plug-in that cannot be loaded ends a run with 3, and check with 2.
    dir_.Write("good.json", Devices(kAllModesSet));
    // The settings file is a good one here, so the exit status can come only from the plug-in that
    // does not exist.
    const HostRun unloadable =
        RunHost({"check", dir_.Path() + "/good.json", "--plugin", dir_.Path() + "/none.so"});
    EXPECT_EQ(unloadable.exit_code, 2);
    EXPECT_NE(unloadable.errors.find("cannot load the plug-in: "), std::string::npos)
        << unloadable.errors;
}

// A setting that the device's conversion reads as another value.
struct ConversionCase {
    const char* name;
    std::string devices;
    // This is the whole warning after its prefix: the test appends a newline to it, so nothing may
    // follow it on the line.
    std::string warning;
};

// Makes gtest print the name of a failing case instead of the bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class QzHostCheckConversion : public QzHostCheck,
                              public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(QzHostCheckConversion, WarnsWithMemberAndReading) {
    const HostRun run = Check(GetParam().devices);
    const std::string report = Output(run);
    EXPECT_EQ(run.exit_code, 1) << report << run.errors;
    // Only this one warning is looked for and no total is compared, so a row may cause others as
    // well.
    EXPECT_NE(report.find("  warning: " + GetParam().warning + "\n"), std::string::npos)
        << GetParam().warning << "\n"
        << report;
}

// The reading of a text beyond int is the platform's own, as on the device.
std::string ReadsAs(const char* text) { return "reads as " + std::to_string(std::atoi(text)); }

// Settings of data id 17 in mode 5 with one band entry "a" of signal "v".
std::string BandDevices(const std::string& members) {
    // The members follow two fixed ones inside entry "a", so they need no leading comma and must
    // not end in one.
    return Devices(std::string(R"("b_mode": 5, )") + kAllModesSet,
                   R"({"a": {"ID": "0100", "SignalName": "v", )" + members + "}}");
}

// The numbers sit just beyond a limit: 4294967299 is 2^32 + 3 and 4294967297 is 2^32 + 1, too
// large for a 32-bit int, and "1e39" exceeds the largest float, about 3.4e38, so it becomes inf.
// Comparisons with nan are false, which is why no value passes such a threshold. Numbers and texts
// both occur, since a setting may be written either way.
const ConversionCase kConversionCases[] = {
    {"mode_boolean", Devices(R"("di1_mode": true, "di2_mode": 1, "di3_mode": 0)"),
     R"("appSetting" member "di1_mode" is true, a boolean: reads as 0)"},
    {"mode_text_not_a_number", Devices(R"("di1_mode": 0, "di2_mode": "on", "di3_mode": 0)"),
     R"("appSetting" member "di2_mode" is "on", not a number: reads as 0)"},
    {"mode_fraction", Devices(R"("di1_mode": 0, "di2_mode": 0, "di3_mode": "0.7")"),
     R"("appSetting" member "di3_mode" is "0.7", not an integer: reads as 0)"},
    {"operator_mode_beyond_int", Devices(std::string(R"("b_mode": 4294967299, )") + kAllModesSet),
     R"("appSetting" member "b_mode" is 4294967299, beyond int: )" + ReadsAs("4294967299")},
    {"channel_below_zero", Devices(std::string(R"("di2": -1, )") + kAllModesSet),
     R"("appSetting" member "di2" is -1, below 0: reads DI channel -1, which no controller has)"},
    {"channel_beyond_int", Devices(std::string(R"("di1": "4294967297", )") + kAllModesSet),
     R"("appSetting" member "di1" is "4294967297", beyond int: )" + ReadsAs("4294967297")},
    {"app_setting_array", R"([{"dataId": 17, "settings": {"appSetting": [{"di1_mode": 0}]}}])",
     R"("appSetting" is an array, not an object: none of it is read)"},
    {"app_setting_text", R"([{"dataId": 17, "settings": {"appSetting": "b_mode=2"}}])",
     R"("appSetting" is a text, not an object: none of it is read)"},
    {"band_value_nan",
     BandDevices(R"("UpValue": "nan", "UpReconverValue": 220, "UpAlarmLevel": 1)"),
     R"(thresholdSetting "a" member "UpValue" is "nan", not finite: reads as nan, which no )"
     R"(value passes)"},
    {"band_recovery_beyond_float",
     BandDevices(R"("LowValue": 180, "LowReconverValue": "1e39", "LowAlarmLevel": 1)"),
     R"(thresholdSetting "a" member "LowReconverValue" is "1e39", not finite: reads as inf, )"
     R"(which no value passes)"},
    {"band_value_text",
     BandDevices(R"("Up2Value": "high", "Up2ReconverValue": 220, "Up2AlarmLevel": 1)"),
     R"(thresholdSetting "a" member "Up2Value" is "high", not a number: reads as 0)"},
    {"band_level_beyond_int",
     BandDevices(R"("Low2Value": 180, "Low2ReconverValue": 190, "Low2AlarmLevel": 99999999999)"),
     R"(thresholdSetting "a" member "Low2AlarmLevel" is 99999999999, beyond int: )" +
         ReadsAs("99999999999")},
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, QzHostCheckConversion, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The device's type names the fallback file that a passed-over candidate
// leaves to discovery.
constexpr const char* kFallbackFile = "ini/qz_ac_pdu.ini";

struct CandidateCase {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. They return void, as
    // ASSERT_EQ needs, and a failed assertion leaves only the lambda, not the test that called it.
    void (*make)();  // creates the candidate in the working directory
    std::string warning;
    // For a candidate that is passed over this is the fallback file; for one that is taken in
    // spite of the warning it is the candidate itself.
    std::string chosen;  // the report's threshold file line, empty when none
};

void PrintTo(const CandidateCase& c, std::ostream* out) { *out << c.name; }

// Takes Check() and the work directory from QzHostCheck and adds the parameter.
class QzHostCheckCandidate : public QzHostCheck,
                             public ::testing::WithParamInterface<CandidateCase> {};

// Each candidate comes before the fallback file, so a candidate that is
// passed over shows which file is read instead.
TEST_P(QzHostCheckCandidate, WarnsOfTheCandidate) {
    dir_.Write(kFallbackFile, "[AI]\n[ALARM]\n[other]\nx=1\n");
    // This has to come after the fallback file is written: symlink and mkfifo create no folders,
    // so ini must be there already.
    GetParam().make();
    const HostRun run = Check(Devices(std::string(R"("b_mode": 2, )") + kAllModesSet));
    const std::string report = Output(run);
    EXPECT_EQ(run.exit_code, 1) << report << run.errors;
    EXPECT_NE(report.find("  warning: " + GetParam().warning + "\n"), std::string::npos) << report;
    if (GetParam().chosen.empty()) {
        // The colon keeps this search from hitting the warning itself, which reads "threshold file
        // ./ini/17.yaml is a FIFO".
        EXPECT_EQ(report.find("threshold file:"), std::string::npos) << report;
        EXPECT_NE(report.find("  not set up: its threshold file would hold it at start-up\n"),
                  std::string::npos)
            << report;
    } else {
        EXPECT_NE(report.find("  threshold file: " + GetParam().chosen + "\n"), std::string::npos)
            << report;
    }
    // Exactly one warning is expected, so the fallback file and the settings must not add any of
    // their own.
    EXPECT_NE(report.find("check: 1 device, 0 errors, 1 warning\n"), std::string::npos) << report;
}

// A link's target is resolved from the folder of the link, so "gone.yaml" means ini/gone.yaml,
// which does not exist, and 17.ini and other.ini point at each other. Opening a FIFO for reading
// blocks until a writer comes, so the check has to recognise it without such an open, or this test
// would hang. The link to /dev/null does lead to something readable, so it is chosen despite its
// warning.
const CandidateCase kCandidateCases[] = {
    {"dangling_link", [] { ASSERT_EQ(symlink("gone.yaml", "ini/17.yaml"), 0); },
     "threshold file candidate ./ini/17.yaml is a dangling link: passed over",
     "./ini/qz_ac_pdu.ini"},
    {"link_loop",
     [] {
         ASSERT_EQ(symlink("other.ini", "ini/17.ini"), 0);
         ASSERT_EQ(symlink("17.ini", "ini/other.ini"), 0);
     },
     "threshold file candidate ./ini/17.ini is a link loop: passed over", "./ini/qz_ac_pdu.ini"},
    {"fifo", [] { ASSERT_EQ(mkfifo("ini/17.yaml", 0600), 0); },
     "threshold file ./ini/17.yaml is a FIFO: the device waits at start-up until something "
     "writes to it",
     ""},
    {"character_device", [] { ASSERT_EQ(symlink("/dev/null", "ini/17.yaml"), 0); },
     "threshold file ./ini/17.yaml is not a regular file: it is taken as one", "./ini/17.yaml"},
};

INSTANTIATE_TEST_SUITE_P(Files, QzHostCheckCandidate, ::testing::ValuesIn(kCandidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Repeated keys of a YAML threshold file: a warning each, at the repeat,
// and the rules as the engine keeps them.
TEST_F(QzHostCheck, YamlDuplicatesAreNamedWhereTheyRepeat) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> warnings;
        // Shows which of the repeated entries took effect, so the report's rules are held to the
        // same choice that the warning announces.
        std::string kept;  // a rule line of the report
    };
    // The two kinds of repeat follow opposite rules: of a repeated key the last value counts, of a
    // repeated section the first one. In the section case the rules therefore keep volts from the
    // first "AI", and amps is dropped. Lines and columns count from 1: in the flow mapping the
    // second "a" is the 28th character and the second ALARM begins at the 61st.
    const Case cases[] = {
        {"key_in_a_section",
         "AI:\n  volts: \"40F4F0101001,first\"\n  volts: \"40F4F0101002,second\"\nALARM:\n",
         {"./ini/17.yaml:3:3: key \"volts\" appears again in section \"AI\" (first at line 2): "
          "the last one is read"},
         "    AI volts: signal id 40F4F0101002, name second\n"},
        {"section",
         "ALARM:\n  hi: \"40F4F0101001,equal\"\nAI:\n  volts: \"40F4F0101001,mains\"\n"
         "AI:\n  amps: \"40F4F0101002,load\"\n",
         {"./ini/17.yaml:5:1: section \"AI\" appears again (first at line 3): only the first is "
          "read"},
         "    AI volts: signal id 40F4F0101001, name mains\n"},
        {"section_and_key_in_a_flow_mapping",
         "{AI: {a: \"40F4F0101001,x\", a: \"40F4F0101001,y\"}, ALARM: {}, ALARM: {}}\n",
         {"./ini/17.yaml:1:28: key \"a\" appears again in section \"AI\" (first at line 1): the "
          "last one is read",
          "./ini/17.yaml:1:61: section \"ALARM\" appears again (first at line 1): only the first "
          "is read"},
         "    AI a: signal id 40F4F0101001, name y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, so nothing has to be removed in between.
        dir_.Write("ini/17.yaml", c.file);
        const HostRun run = Check(Devices(std::string(R"("b_mode": 1, )") + kAllModesSet));
        const std::string report = Output(run);
        // The exit status and the number of warnings are left unchecked here; only the named
        // warnings and the kept rule matter.
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(report.find("  warning: " + warning + "\n"), std::string::npos)
                << warning << "\n"
                << report;
        }
        EXPECT_NE(report.find(c.kept), std::string::npos) << report;
    }
}

// The same key in different mappings repeats nothing.
TEST_F(QzHostCheck, YamlKeysOfDifferentSectionsAreNoDuplicates) {
    // The key volts occurs four times, but each time in a mapping of its own: two sections and two
    // list items.
    dir_.Write("ini/mobile/17.yaml",
               "AI:\n  volts: \"40F4F0101001,mains\"\nALARM:\n  volts: \"40F4F0101001,equal\"\n"
               "other:\n  - {volts: 1}\n  - {volts: 2}\n");
    const HostRun run = Check(Devices(std::string(R"("b_mode": 3, )") + kAllModesSet));
    const std::string report = Output(run);
    EXPECT_EQ(report.find("appears again"), std::string::npos) << report;
    // Without this check the test would also pass if the file had never been read, since an unread
    // file gives no duplicate warnings either.
    EXPECT_NE(report.find("  threshold file: ./ini/mobile/17.yaml\n"), std::string::npos) << report;
}

TEST_F(QzHostCheck, BundledExamplePassesWithoutWarning) {
    // The test writes no files, so both the settings and the threshold file named in the report
    // must come with the example.
    const HostRun run = RunHost({"check", "--example", "--quiet-plugin"});
    EXPECT_EQ(run.exit_code, 0) << Output(run) << run.errors;
    EXPECT_NE(Output(run).find("  threshold file: ./ini/17.yaml\n"), std::string::npos);
    EXPECT_EQ(Output(run).find("warning:"), std::string::npos) << Output(run);
    EXPECT_NE(Output(run).find("check: 1 device, 0 errors, 0 warnings\n"), std::string::npos);
}

}  // namespace
