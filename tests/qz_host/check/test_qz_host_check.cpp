// `qz-host check`: the report a field engineer reads before commissioning,
// and its exit status (0 clean, 1 warnings, 2 errors).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/qz_host/check/check_warnings.h"
#include "host/qz_host/run/threshold_file_error.h"
#include "tests/qz_host/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::HostRun;
using qz::test::RunHost;

// Joins standard output into one text and puts a newline after every line, the last one too. Tests
// can therefore end a searched text with "\n" to demand that the report's line stops there, and
// HasWarning can rely on finding a line's end.
std::string Output(const HostRun& run) {
    std::string text;
    for (const std::string& line : run.lines) text += line + "\n";
    return text;
}

// Settings of one device with data id 17; `app` goes into "appSetting".
std::string Devices(const std::string& app, const std::string& thresholds = "{}") {
    // The configuration stays on one line, and `app` starts at column 45, after the 44 characters
    // from the opening "[" to the "{" of "appSetting". Expected locations in the tables are
    // counted from this, so a change to the literal, even of a blank, moves all the columns that
    // follow it.
    return R"([{"dataId": 17, "settings": {"appSetting": {)" + app + R"(}, "thresholdSetting": )" +
           thresholds + "}}]";
}

// Sets the level of all three inputs, so a test gets no "is not set" warning that it did not ask
// for. The third level is written as a text to keep that spelling among the forms that must read
// without a warning.
constexpr const char* kAllModesSet = R"("di1_mode": 0, "di2_mode": 1, "di3_mode": "0")";

// A threshold file that a mode-1 device reads without a warning: the ALARM
// rules' alarm ids are kept and none is evaluated.
constexpr const char* kQuietYaml = "ALARM:\n  value1_fail: \"40F4F0101001,equal\"\n";

// Whether the report has a warning line that ends with `text`; warnings of a
// configuration member start with its file, line and column.
bool HasWarning(const std::string& report, const std::string& text) {
    // The search starts at a newline and not at the word, so "warning: " inside another line does
    // not count. A warning on the report's very first line has no newline before it and would not
    // be found.
    std::size_t at = 0;
    // `at` stands on the newline before a warning line. The line itself runs from at + 1 up to the
    // next newline, which gives the length end - at - 1.
    while ((at = report.find("\n  warning: ", at)) != std::string::npos) {
        const std::size_t end = report.find('\n', at + 1);
        const std::string line = report.substr(at + 1, end - at - 1);
        // The length is compared first because line.size() - text.size() is unsigned: with a
        // longer text it would wrap round, and compare would throw std::out_of_range for a
        // position past the line's end.
        if (line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0) {
            return true;
        }
        // Continues on the newline that ends this line, not behind it. That newline is also the
        // start of a match for the next line, so a step of one more would miss the second of two
        // adjacent warnings.
        at = end;
    }
    return false;
}

// Fixture of the tests that run qz-host as a process and read what it prints. A test puts
// threshold files into `dir_` first and then calls Check, because discovery happens during the
// run.
class QzHostCheck : public ::testing::Test {
protected:
    // Writes devices.json anew at each call, so one test may check several configurations in turn.
    // Threshold files stay where an earlier step left them; a test that loops over cases must
    // replace or remove them itself.
    HostRun Check(const std::string& devices) const {
        dir_.Write("devices.json", devices);
        return RunHost({"check", dir_.Path() + "/devices.json", "--quiet-plugin"});
    }

    // The work directory is also the current directory of the test, which is why helpers can name
    // "ini/17.yaml" without a path and reports show "./ini/...". Member functions that are const
    // may still write files into it.
    qz::test::TempWorkDir dir_;
};

// Covers the values at the edge of being accepted: 0 and 2147483647 as channels, 1.0 and "1.0" as
// levels, 5.0 and "30" as delays. None may warn, so the exit status is 0 and the word "warning:"
// is absent from the whole report.
TEST_F(QzHostCheck, CleanConfigurationReportsModeFileAndRules) {
    dir_.Write("ini/qz_ac_pdu.yaml", kQuietYaml);
    // Whole numbers written with a fraction of 0, channel 0 and the largest
    // channel are read as written.
    const HostRun run = Check(Devices(
        R"("b_mode": 1.0, "di1": 0, "di2": 2147483647, "di1_mode": "1.0", "di2_mode": 1.0,
           "di3_mode": 0, "di1_alarm_delay": "30", "di2_clear_delay": 5.0)"));
    EXPECT_EQ(run.exit_code, 0) << Output(run) << run.errors;
    const std::string report = Output(run);
    // The parts are searched one by one, so their order in the report is not checked. Delays that
    // the configuration leaves out, such as input 1's recovery, must show as 0 s.
    for (const char* part : {"device 17\n", "  device type: qz_ac_pdu\n",
                             "  operator mode: 1 (unicom: supply alarms and AI rules)\n",
                             "  threshold file: ./ini/qz_ac_pdu.yaml\n",
                             "  rules: 0 AI, 1 ALARM, 0 band, 0 mobile alarm texts\n",
                             "  input 1: DI channel 0, delays: alarm 30 s, recovery 0 s\n",
                             "  input 2: DI channel 2147483647, delays: alarm 0 s, recovery 5 s\n",
                             "check: 1 device, 0 errors, 0 warnings\n"}) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    }
    // Looks for the bare word and not through HasWarning, which needs an expected text; here no
    // warning of whatever wording may appear.
    EXPECT_EQ(report.find("warning:"), std::string::npos) << report;
}

// `check` and `--version` name the plug-in's version, read from its notes.
TEST_F(QzHostCheck, ReportsThePluginsVersion) {
    // The file is written directly because the commands below go to RunHost themselves: Check
    // would add its own fixed arguments, and one of the two commands has no configuration at all.
    dir_.Write("devices.json", Devices(kAllModesSet));
    const std::string line = std::string("plug-in ") + QZ_PLUGIN_PATH + ": version " +
                             QZ_FULL_VERSION + ", build " + QZ_BUILD_ID;
    // The same line must come out of both ways in: once as part of a report and once from
    // `--version`, where the plug-in is named on the command line. QZ_PLUGIN_PATH, QZ_FULL_VERSION
    // and QZ_BUILD_ID have to describe the plug-in that is loaded in both runs.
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
    // One row is one configuration with an optional threshold file. The texts in `warnings` say
    // what must appear, and `count` says how many warnings there are altogether, so a warning that
    // the row does not name still fails the test.
    struct Case {
        const char* name;
        // Null means that no threshold file is written; `file` is then not used. The folder
        // matters: the mode 3 row puts its file into ini/mobile to have it discovered.
        const char* file_name;
        const char* file;
        std::string devices;
        // Texts searched anywhere in the report, in no order. They need not be warnings: the delay
        // row also lists two "input" lines here, which is why it has four texts and a count of 2.
        std::vector<std::string> warnings;
        unsigned count;  // warnings in all
    };
    // A warning at LINE:COLUMN of the configuration.
    const auto at = [this](const char* line_column) {
        // Built at run time because the report prints the full path, and the work directory's path
        // is known only once the fixture exists.
        return "warning: " + dir_.Path() + "/devices.json:" + line_column + ": ";
    };
    // The three prefixes choose what is evaluated. Rows that leave "b_mode" out, such as
    // input_mode_never_set, are read as operator mode 1.
    const std::string mode1 = std::string(R"("b_mode": 1, )") + kAllModesSet;
    const std::string mode3 = std::string(R"("b_mode": 3, )") + kAllModesSet;
    const std::string mode5 = std::string(R"("b_mode": 5, )") + kAllModesSet;
    // A band that gives two findings is counted twice. In recovery_on_the_alarm_side both bands
    // are wrong (240 above 230, 170 below 180) and neither is evaluated, which makes 4. In
    // recovery_on_the_threshold only up2 has recovery equal to threshold (250), and both bands are
    // never evaluated, which makes 3.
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
        {"recovery_on_the_threshold",  // the lower band is sound
         nullptr,
         nullptr,
         Devices(mode5, R"({"a": {"ID": "0100", "SignalName": "volts",
             "Up2Value": 250, "Up2ReconverValue": "250", "Up2AlarmLevel": 1,
             "Low2Value": 180, "Low2ReconverValue": 190, "Low2AlarmLevel": 2}})"),
         {"warning: upper band up2 of volts: recovery 250 equals its threshold; a value at it "
          "raises and clears the alarm in turn, every round",
          "warning: band up2 of volts is never evaluated",
          "warning: band low2 of volts is never evaluated"},
         3},
        {"input_mode_never_set",
         nullptr,
         nullptr,
         Devices(R"("di1_mode": 1, "di2": "5", "di3_mode": null)"),
         {at("1:44") +
              "\"di2_mode\" is not set: input 2 (DI channel 5) is in alarm while it reads 0",
          at("1:84") + "\"di3_mode\" is not set: input 3 (DI channel 3)"},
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
         {"input 1: DI channel 1, delays: alarm 3600 s, recovery 0 s",
          at("1:89") + "\"di2_clear_delay\" is 3601 s, longer than an hour: input 2's alarm "
                       "clears only after normal has lasted that long",
          "\"appSetting\" member \"di3_alarm_delay\" is -9, below 0: reads as 0 s",
          "input 3: DI channel 3, delays: alarm 0 s, recovery 0 s"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's threshold file. Left in place, ini/17.ini of the first row
        // would be discovered by later rows and add its own warnings to their counts.
        dir_.Remove("ini");
        if (c.file_name != nullptr) dir_.Write(c.file_name, c.file);
        const HostRun run = Check(c.devices);
        const std::string report = Output(run);
        // With warnings and no error the status is exactly 1; a row that slipped into an error
        // would end with 2.
        EXPECT_EQ(run.exit_code, 1) << report << run.errors;
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(report.find(warning), std::string::npos) << warning << "\n" << report;
        }
        // The number is followed by "warning" without an "s", so the text matches both "1 warning"
        // and "2 warnings". The ", 0 errors, " put before it keeps a count of 2 from matching
        // inside 12.
        const std::string count = std::to_string(c.count) + " warning";
        EXPECT_NE(report.find(", 0 errors, " + count), std::string::npos) << report;
    }
}

// Three ways to status 2 that come from different stages: a device whose set-up fails inside a
// finished report, a configuration that cannot be parsed, and a plug-in that cannot be loaded. The
// last two have their message on standard error.
TEST_F(QzHostCheck, ErrorsGiveExitStatusTwo) {
    dir_.Write("ini/17.ini", "[AI]\nvolts=40F4F0101001,mains\n");  // mode 1 needs [ALARM]
    // "b_mode" is absent, so the device is in operator mode 1, and the file above lacks the
    // section that this mode requires.
    const HostRun broken = Check(Devices(kAllModesSet));
    EXPECT_EQ(broken.exit_code, 2);
    EXPECT_NE(Output(broken).find("  error: device 17: InitSetting failed: "), std::string::npos)
        << Output(broken);
    // The comma after "1 error" makes the singular part of the match, so "1 errors" would not
    // pass.
    EXPECT_NE(Output(broken).find("check: 1 device, 1 error, "), std::string::npos);

    // The closing "]" is missing. The text has 15 characters, and the error is expected at column
    // 16, the place just behind the last one where the reader still wanted something.
    const HostRun invalid = Check("[{\"dataId\": 17}");
    EXPECT_EQ(invalid.exit_code, 2);
    EXPECT_NE(invalid.errors.find("devices.json:1:16: "), std::string::npos) << invalid.errors;

    // A plug-in that cannot be loaded ends a run with 3, and check with 2.
    dir_.Write("good.json", Devices(kAllModesSet));
    // The configuration used here is one that sets up without an error, so the status can come
    // only from the plug-in's path, which leads to no file.
    const HostRun unloadable =
        RunHost({"check", dir_.Path() + "/good.json", "--plugin", dir_.Path() + "/none.so"});
    EXPECT_EQ(unloadable.exit_code, 2);
    EXPECT_NE(unloadable.errors.find("cannot load the plug-in: "), std::string::npos)
        << unloadable.errors;
}

// Realistic mistakes, one a row: the exit status and the first error and
// warning lines, of the report or, for a configuration that is refused, of
// standard error. CONFIG stands for the configuration's path.
struct MistakeCase {
    // Becomes part of the test's name through the generator at INSTANTIATE_TEST_SUITE_P, so it may
    // hold only letters, digits and underscores and must differ from the other rows' names.
    const char* name;
    const char* file_name;  // a threshold file, or null
    const char* file;
    // Written to devices.json byte by byte. A std::string is needed because some rows hold NUL
    // bytes or UTF-16 text, which a C string would cut off at the first zero.
    std::string devices;
    // Compared exactly, and independent of the two texts below: a row with both an error and a
    // warning expects 2.
    int exit_code;
    // The whole line with its leading blanks, not a part of it. When the report is empty the line
    // comes from standard error and starts with "qz-host: " instead of "  error: ".
    std::string first_error;  // empty: none
    // Taken from the report alone. An empty text is an expectation too: the report must then have
    // no warning line at all.
    std::string first_warning;
    // Makes, after the files are written, what a file cannot be: a folder,
    // a FIFO, a file that cannot be read; null for none.
    void (*prepare)() = nullptr;
    // The report's last line, when the row is about the report finishing.
    std::string last_line = std::string();
    // Null leaves the arguments without "--plugin". A path is added behind the other arguments.
    const char* plugin = nullptr;  // another plug-in than the driver's
};

// Whether a row's preparation forbade reading a file (ForbidReading).
bool reading_forbidden = false;

// Whether qz-host must give up privilege to be refused a file whose mode
// forbids reading it: a root user gives up its capabilities with setpriv.
bool DropsPrivilege() { return reading_forbidden && geteuid() == 0; }

// The command of a check, without privilege when DropsPrivilege.
std::vector<std::string> WithoutPrivilege(const std::vector<std::string>& arguments) {
    // The words for setpriv come first, since it starts the program named after its options. On
    // Linux a root process gains capabilities at exec from the inheritable and the bounding set;
    // with both emptied, qz-host starts without them, and mode 0 on a file refuses it as it would
    // another user.
    std::vector<std::string> command;
    if (DropsPrivilege()) command = {"setpriv", "--bounding-set=-all", "--inh-caps=-all"};
    for (const std::string& word : qz::test::HostCommand()) command.push_back(word);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a test fails.
// It must stay in the namespace of MistakeCase; otherwise the struct is shown as raw bytes.
void PrintTo(const MistakeCase& c, std::ostream* out) { *out << c.name; }

// Joins the work directory and helpers of QzHostCheck with a MistakeCase parameter. TEST_P takes
// the fixture's class as its suite, so a table with another row type needs a class of its own.
class QzHostCheckMistake : public QzHostCheck, public ::testing::WithParamInterface<MistakeCase> {
protected:
    // The first line of `lines` that starts with `prefix`, with the
    // configuration's path written as CONFIG.
    std::string First(const std::vector<std::string>& lines, const std::string& prefix) const {
        // Must be the same path that the test gives to qz-host, letter for letter, since the
        // replacement works on the text of the message.
        const std::string config = dir_.Path() + "/devices.json";
        // Takes a copy of the line on purpose, because the replacement below changes it and
        // `lines` is const.
        for (std::string line : lines) {
            // Compares at position 0 only, so the prefix has to include the two leading blanks of
            // a report's line. "warning: " further along a line does not count.
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            // Replaces every occurrence, as a message can name the configuration twice. The search
            // can start from the beginning each time and still end, because "CONFIG" holds no
            // slash and so cannot form the path again.
            for (std::size_t at; (at = line.find(config)) != std::string::npos;) {
                line.replace(at, config.size(), "CONFIG");
            }
            return line;
        }
        // The empty result means that no line starts with `prefix`; compared with an empty
        // expectation it proves that the error or warning is absent.
        return std::string();
    }
};

// Runs one row in a fixed order: write the files, let `prepare` change them, choose the way to
// start qz-host, then compare status, first error, first warning and, where given, the last line.
TEST_P(QzHostCheckMistake, GivesItsStatusAndFirstLines) {
    const MistakeCase& c = GetParam();
    // The files have to exist before `prepare` runs, since some hooks take away the permission of
    // a file that is already there or remove the configuration that was just written.
    if (c.file_name != nullptr) dir_.Write(c.file_name, c.file);
    dir_.Write("devices.json", c.devices);
    // The flag is a global that outlives a row when several tests run in one process. Without the
    // reset, a row after ForbidReading would also drop its privilege, or be skipped where setpriv
    // is missing.
    reading_forbidden = false;
    // An ASSERT that fails inside a hook leaves the hook only. The row counts as failed, but the
    // lines below still run.
    if (c.prepare != nullptr) c.prepare();
    std::vector<std::string> arguments = {"check", dir_.Path() + "/devices.json", "--quiet-plugin"};
    // Appends the option and its value as two arguments, as qz-host would get them from a shell.
    if (c.plugin != nullptr) arguments.insert(arguments.end(), {"--plugin", c.plugin});
    HostRun run;
    // This must be asked after `prepare`, which is what sets the flag. Rows that forbid no
    // reading, and test runs by an ordinary user, take the plain way.
    if (!DropsPrivilege()) {
        run = RunHost(arguments);
    } else if (!qz::test::MissingProgram({"setpriv"}).empty()) {
        // Root without setpriv would read the file in spite of its mode, and the expected
        // "Permission denied" could not appear, so the row is skipped instead of failed.
        GTEST_SKIP() << "setpriv is needed to check as a user without privilege";
    } else {
        // Starts the assembled command directly, because RunHost takes only the arguments of
        // qz-host and leaves no place for a program in front of it.
        run = qz::test::ChildProcess(WithoutPrivilege(arguments), qz::test::HostStart()).Finish();
    }
    std::vector<std::string> errors;
    // Splits standard error into lines without needing a final newline. For "a\nb" the first round
    // takes "a" and moves to 2; the second finds no newline, takes the rest "b" and sets `at` to
    // the size, which ends the loop. Empty lines are kept as empty entries.
    for (std::size_t at = 0; at < run.errors.size();) {
        const std::size_t end = run.errors.find('\n', at);
        errors.push_back(run.errors.substr(at, end - at));
        at = end == std::string::npos ? run.errors.size() : end + 1;
    }
    EXPECT_EQ(run.exit_code, c.exit_code) << Output(run) << run.errors;
    // An empty standard output means that the configuration was refused before a report began, so
    // the message is looked for on standard error. Once there is a report, its own "  error: "
    // lines count.
    const std::string error =
        run.lines.empty() ? First(errors, "qz-host: ") : First(run.lines, "  error: ");
    EXPECT_EQ(error, c.first_error) << Output(run);
    // Always read from the report, so a refused configuration gives an empty text here and its row
    // must expect one.
    EXPECT_EQ(First(run.lines, "  warning: "), c.first_warning) << Output(run);
    if (!c.last_line.empty()) {
        // back() of an empty vector is undefined, so the test has to stop here when the run
        // printed nothing.
        ASSERT_FALSE(run.lines.empty()) << run.errors;
        EXPECT_EQ(run.lines.back(), c.last_line) << Output(run);
    }
}

// Settings of data id 17 whose inputs' levels are set, with `members` before
// them in "appSetting".
std::string LevelsSet(const std::string& members) { return Devices(members + ", " + kAllModesSet); }

// Devices 17 and 18, their inputs' levels set and each input on a channel
// of its own: a report that goes on past device 17 ends with device 18's
// delays and the summary.
const std::string kTwoDevices =
    R"([{"dataId": 17, "settings": {"appSetting": {"di1_mode": 0, "di2_mode": 0, "di3_mode": 0}}},
        {"dataId": 18, "settings": {"appSetting": {"di1": 4, "di2": 5, "di3": 6,
            "di1_mode": 0, "di2_mode": 0, "di3_mode": 0}}}])";

// `text`, ASCII, as UTF-16 in little-endian order with its byte order mark.
std::string Utf16LittleEndian(const std::string& text) {
    // The two bytes FF FE are the mark of little-endian order. Without a mark or with its bytes
    // swapped, the row would test another way of recognising the encoding.
    std::string encoded = "\xFF\xFE";
    for (const char c : text) {
        // The low byte comes first and the high byte is 0, which is right for ASCII only: "["
        // becomes 5B 00. A character above 127 would need a real conversion.
        encoded += c;
        encoded += '\0';
    }
    return encoded;
}

// `text`, ASCII, as UTF-32 in big-endian order without a byte order mark.
std::string Utf32BigEndian(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        // Built with a count because appending the literal "\0\0\0" would add nothing: a C string
        // ends at its first zero. "[" becomes 00 00 00 5B, with the value in the last byte.
        encoded += std::string(3, '\0');
        encoded += c;
    }
    return encoded;
}

// The result of making "ini" is not checked, since the folder may be there already; if it could
// not be made, the second mkdir fails and reports it. Called for a path outside "ini", this still
// leaves an empty "ini" behind.
void MakeFolder(const char* path) {
    ::mkdir("ini", 0755);
    // Fails when the name is taken, even by a folder, so the caller has to clear the path first.
    ASSERT_EQ(::mkdir(path, 0755), 0) << path;
}
// Raises the flag that DropsPrivilege reads. A hook that forbids reading by calling chmod itself
// would leave the flag down, and under root the file would still be read.
void ForbidReading(const char* path) {
    reading_forbidden = true;
    ASSERT_EQ(::chmod(path, 0), 0) << path;
}
void ReplaceByFolder(const char* path) {
    // A folder cannot be made over an existing file, so devices.json goes first. The path must
    // name a file, as unlink does not remove a folder.
    ASSERT_EQ(::unlink(path), 0) << path;
    MakeFolder(path);
}

// Locations are exact. An unknown key is reported at its value: "di1_alarm_dealy" starts at column
// 45 and takes 17 with its quotes, then a colon and a blank, so its value stands at 64. A repeated
// key is reported at the key: the second "di1_mode" stands at 60, behind a first member that
// starts at 45. Fields left out at the end of a row take their defaults. The strings used here
// must be defined above the table, since it is filled when the program starts.
const MistakeCase kMistakeCases[] = {
    // Whatever a file is, the report goes on to every device and its summary.
    {"yaml_file_a_folder", nullptr, nullptr, kTwoDevices, 2,
     "  error: device 17: InitSetting failed: ./ini/17.yaml: cannot read it: Is a directory",
     "  warning: threshold file ./ini/17.yaml is a directory: it is taken and cannot be read",
     [] { MakeFolder("ini/17.yaml"); }, "check: 2 devices, 1 error, 1 warning"},
    {"ini_file_a_folder", nullptr, nullptr, kTwoDevices, 2,
     "  error: device 17: InitSetting failed: ./ini/17.ini: cannot read it: Is a directory",
     "  warning: threshold file ./ini/17.ini is a directory: it is taken and cannot be read",
     [] { MakeFolder("ini/17.ini"); }, "check: 2 devices, 1 error, 1 warning"},
    {"yaml_file_unreadable", "ini/17.yaml", kQuietYaml, kTwoDevices, 2,
     "  error: device 17: InitSetting failed: ./ini/17.yaml: cannot open it: Permission denied", "",
     [] { ForbidReading("ini/17.yaml"); }, "check: 2 devices, 1 error, 0 warnings"},
    {"ini_file_unreadable", "ini/17.ini", "[AI]\n[ALARM]\nhi=40F4F0101001,equal\n", kTwoDevices, 2,
     "  error: device 17: InitSetting failed: ./ini/17.ini: cannot open it: Permission denied", "",
     [] { ForbidReading("ini/17.ini"); }, "check: 2 devices, 1 error, 0 warnings"},
    {"ini_file_a_fifo", nullptr, nullptr, kTwoDevices, 1, "",
     "  warning: threshold file ./ini/17.ini is a FIFO: the device waits at start-up until "
     "something writes to it",
     [] {
         ::mkdir("ini", 0755);
         // Nothing ever opens this FIFO for writing, so a check that opened it for plain reading
         // would not return. The row expects a finished report with both devices instead.
         ASSERT_EQ(::mkfifo("ini/17.ini", 0600), 0);
     },
     "check: 2 devices, 0 errors, 1 warning"},
    // Sections, documents and files that the device does not read.
    {"yaml_section_in_lower_case", "ini/17.yaml", "ai:\n  volts: \"40F4F0101001,mains\"\n",
     LevelsSet(R"("b_mode": 1)"), 1, "",
     R"(  warning: ./ini/17.yaml:1:1: unknown section "ai", not read (did you mean "AI"?))"},
    {"yaml_section_capitalised", "ini/mobile/17.yaml",
     "ALARM:\n  hi: \"40F4F0101001,equal\"\nAlarm:\n  lo: \"40F4F0101002,equal\"\n",
     LevelsSet(R"("b_mode": 3)"), 1, "",
     R"(  warning: ./ini/mobile/17.yaml:3:1: unknown section "Alarm", not read (did you mean )"
     R"("ALARM"?))"},
    {"yaml_section_plural", "ini/17.yaml", "ALARMS:\n  hi: \"40F4F0101001,equal\"\n",
     LevelsSet(R"("b_mode": 1)"), 1, "",
     R"(  warning: ./ini/17.yaml:1:1: unknown section "ALARMS", not read (did you mean "ALARM"?))"},
    {"ini_section_misspelt", "ini/17.ini", "[AII]\nvolts=40F4F0101001,mains\n[ALARM]\nhi=1,equal\n",
     LevelsSet(R"("b_mode": 1)"), 2,
     "  error: device 17: InitSetting failed: ./ini/17.ini: section [AI] is missing or empty, and "
     "operator mode 1 needs it",
     R"(  warning: ./ini/17.ini:1:2: unknown section "AII", not read (did you mean "AI"?))"},
    {"yaml_second_document", "ini/17.yaml",
     "ALARM:\n  hi: \"40F4F0101001,equal\"\n---\nAI:\n  volts: \"40F4F0101001,mains\"\n",
     LevelsSet(R"("b_mode": 1)"), 1, "",
     "  warning: ./ini/17.yaml:3:1: a second YAML document starts here: the reader takes the "
     "first document only, and nothing from here on is read"},
    {"candidate_in_upper_case", "ini/17.INI", "[AI]\n[ALARM]\nhi=40F4F0101001,equal\n",
     LevelsSet(R"("b_mode": 1)"), 1, "",
     "  warning: threshold file ./ini/17.INI differs from the candidate ./ini/17.ini only in "
     "letter case: discovery compares names exactly and does not take it"},
    {"candidate_folder_capitalised", "ini/Unicom/17.ini", "[AI]\n[ALARM]\nhi=40F4F0101001,equal\n",
     LevelsSet(R"("b_mode": 1)"), 1, "",
     "  warning: threshold file ./ini/Unicom/17.ini differs from the candidate "
     "./ini/unicom/17.ini only in letter case: discovery compares names exactly and does not "
     "take it"},
    {"candidate_in_another_operators_folder", "ini/mobile/17.ini",
     "[AI]\n[ALARM]\nhi=40F4F0101001,equal\n", LevelsSet(R"("b_mode": 1)"), 1, "",
     "  warning: threshold file ./ini/mobile/17.ini is in the folder of operator mode 3: in "
     "operator mode 1 the device looks in ./ini/unicom/ and does not take it"},
    {"two_devices_on_one_contact", nullptr, nullptr,
     R"([{"dataId": 17, "settings": {"appSetting": {"di1_mode": 0, "di2_mode": 0, "di3_mode": 0}}},
        {"dataId": 18, "settings": {"appSetting": {"di1_mode": 0, "di2_mode": 0, "di3_mode": 0,
            "di1": 7, "di2": 8, "di3": 2}}}])",
     1, "",
     "  warning: CONFIG:3:40: input 3 reads DI channel 2, as input 2 of device 17 does: one "
     "contact gives the supply alarms of both devices"},
    // Messages in the system's words, each at its place.
    {"configuration_in_utf16", nullptr, nullptr, Utf16LittleEndian(kTwoDevices), 2,
     "qz-host: CONFIG: the text is UTF-16 (little-endian), and a configuration is read as "
     "UTF-8: save it as UTF-8",
     ""},
    {"configuration_in_utf32", nullptr, nullptr, Utf32BigEndian(kTwoDevices), 2,
     "qz-host: CONFIG: the text is UTF-32 (big-endian), and a configuration is read as "
     "UTF-8: save it as UTF-8",
     ""},
    {"configuration_with_a_nul", nullptr, nullptr,
     std::string(R"([{"dataId": 17, "settings": {)") + '\0' + "}}]", 2,
     "qz-host: CONFIG:1:30: a NUL byte, which no JSON text holds", ""},
    {"configuration_empty", nullptr, nullptr, "", 2,
     "qz-host: CONFIG: the file is empty; a configuration is a JSON list of devices", ""},
    {"configuration_nested_too_deeply", nullptr, nullptr,
     R"([{"dataId": 17, "host": )" + std::string(100000, '[') + std::string(100000, ']') + "}]", 2,
     "qz-host: CONFIG:1:1023: lists and objects nested deeper than 1000 levels", ""},
    {"yaml_merge_key", "ini/17.yaml",
     "common: &common\n  volts: \"40F4F0101001,mains\"\nAI:\n  <<: *common\n",
     LevelsSet(R"("b_mode": 1)"), 2,
     "  error: device 17: InitSetting failed: ./ini/17.yaml:4:3: merge key \"<<\" in section "
     "\"AI\": the reader does not merge mappings; write the entries out",
     R"(  warning: ./ini/17.yaml:1:1: unknown section "common", not read)"},
    {"yaml_tab_indentation", "ini/17.yaml", "AI:\n\tvolts: \"40F4F0101001,mains\"\n",
     LevelsSet(R"("b_mode": 1)"), 2,
     "  error: device 17: InitSetting failed: ./ini/17.yaml:2:1: a tab in the indentation: YAML "
     "indents with spaces only",
     ""},
    {"yaml_section_a_list", "ini/17.yaml", "AI:\n  - \"40F4F0101001,mains\"\n",
     LevelsSet(R"("b_mode": 1)"), 2,
     "  error: device 17: InitSetting failed: ./ini/17.yaml:1:1: section \"AI\" is a list; the "
     "reader needs a mapping of names to values",
     ""},
    {"yaml_section_a_text", "ini/17.yaml", "AI: \"40F4F0101001,mains\"\n",
     LevelsSet(R"("b_mode": 1)"), 1, "",
     "  warning: ./ini/17.yaml:1:1: section \"AI\" is a text, not a mapping of names to values: "
     "none of it is read"},
    {"comparison_word_with_a_tab", "ini/mobile/17.yaml", "ALARM:\n  hi: \"40F4F0101001,equ\tal\"\n",
     LevelsSet(R"("b_mode": 3)"), 1, "",
     R"(  warning: ALARM rule hi: comparison "equ\tal" is none of upper, lower, equal, notequal; )"
     R"(the rule never reports)"},
    {"many_rules_never_evaluated", "ini/17.ini",
     "[AI]\na=40F4F0101001,x\nb=40F4F0101002,y\nc=40F4F0101003,z\nd=40F4F0101004,w\n[ALARM]\n"
     "hi=40F4F0101001,upper\n",
     LevelsSet(R"("b_mode": 1)"), 1, "",
     "  warning: 4 AI rules are never evaluated: qz_ac_pdu fills no current values (a, b, c and "
     "1 more)"},
    {"configuration_a_folder", nullptr, nullptr, kTwoDevices, 2,
     "qz-host: CONFIG is a folder, not a configuration file", "",
     [] { ReplaceByFolder("devices.json"); }},
    {"configuration_unreadable", nullptr, nullptr, kTwoDevices, 2,
     "qz-host: cannot read CONFIG: Permission denied", "", [] { ForbidReading("devices.json"); }},
    {"configuration_gone", nullptr, nullptr, kTwoDevices, 2,
     "qz-host: cannot read CONFIG: No such file or directory", "",
     [] { ASSERT_EQ(::unlink("devices.json"), 0); }},
    {"key_misspelt", nullptr, nullptr, LevelsSet(R"("di1_alarm_dealy": 5)"), 1, "",
     R"(  warning: CONFIG:1:64: unknown key "di1_alarm_dealy" in "appSetting", not read (did you )"
     R"(mean "di1_alarm_delay"?))"},
    // Lines are counted from the file's start, the empty ones too.
    {"key_misspelt_after_empty_lines", nullptr, nullptr, "\n\n" + LevelsSet(R"("di1_mod": 0)"), 1,
     "",
     R"(  warning: CONFIG:3:56: unknown key "di1_mod" in "appSetting", not read (did you mean )"
     R"("di1_mode"?))"},
    // A device that reads no rules at set-up: the rules' error is the
    // device's, counted, in the form of a set-up error.
    {"rules_refused_after_set_up", "ini/17.ini", "[AI]\nv0=1\nbroken line\n",
     R"([{"dataId": 17, "settings": {}}])", 2,
     "  error: reading the rules: ./ini/17.ini:3:1: '=' character not found in line", "", nullptr,
     "check: 1 device, 1 error, 0 warnings", QZ_THROWING_PLUGIN},
    // The edit limit is one slip per four letters: "di1_mod" has seven, so one.
    {"key_misspelt_at_the_edit_limit", nullptr, nullptr, LevelsSet(R"("di1_mod": 0)"), 1, "",
     R"(  warning: CONFIG:1:56: unknown key "di1_mod" in "appSetting", not read (did you mean )"
     R"("di1_mode"?))"},
    {"key_with_a_lookalike_letter", nullptr, nullptr,
     LevelsSet("\"d\u0456"
               "1_alarm_delay\": 5"),
     1, "",
     R"(  warning: CONFIG:1:64: unknown key "d\u04561_alarm_delay" in "appSetting", not read (did )"
     R"(you mean "di1_alarm_delay"? the key holds \u0456, not a letter of it, however alike they )"
     R"(look))"},
    {"key_in_the_settings_not_in_app_setting", nullptr, nullptr,
     R"([{"dataId": 17, "settings": {"di1_alarm_delay": 5, "appSetting": {"di1_mode": 0,
         "di2_mode": 0, "di3_mode": 0}}}])",
     1, "",
     R"(  warning: CONFIG:1:49: unknown key "di1_alarm_delay" in the settings, not read: it )"
     R"(belongs in "appSetting")"},
    {"key_in_another_case", nullptr, nullptr, LevelsSet(R"("B_mode": 2)"), 1, "",
     R"(  warning: CONFIG:1:55: unknown key "B_mode" in "appSetting", not read (did you mean )"
     R"("b_mode"?))"},
    {"settings_member_misspelt", nullptr, nullptr,
     R"([{"dataId": 17, "settings": {"AppSetting": {"di1_mode": 0, "di2_mode": 0, "di3_mode": 0}}}])",
     1, "",
     R"(  warning: CONFIG:1:44: unknown key "AppSetting" in the settings, not read (did you mean )"
     R"("appSetting"?))"},
    {"band_key_misspelt", nullptr, nullptr,
     Devices(std::string(R"("b_mode": 5, )") + kAllModesSet,
             R"({"a": {"ID": "0100", "SignalName": "v", "UpValue": 250, "UpRecoverValue": 240,
                "UpAlarmLevel": 1}})"),
     1, "",
     R"(  warning: CONFIG:1:200: unknown key "UpRecoverValue" in thresholdSetting "a", not read )"
     R"((did you mean "UpReconverValue"?))"},
    {"mode_3_entry_key_misspelt", "ini/mobile/17.yaml", "ALARM:\n  hi: \"40F4F0101001,equal\"\n",
     Devices(std::string(R"("b_mode": 3, )") + kAllModesSet,
             R"({"40F4F0101001": {"SignalName": "mains", "NMAlarmId": "0101"}})"),
     1, "",
     R"(  warning: CONFIG:1:180: unknown key "NMAlarmId" in thresholdSetting "40F4F0101001", not )"
     R"(read (did you mean "NMAlarmID"?))"},
    {"json_key_twice", nullptr, nullptr, LevelsSet(R"("di1_mode": 1)"), 1, "",
     R"(  warning: CONFIG:1:60: key "di1_mode" appears again in "settings"/"appSetting" (first )"
     R"(at line 1, column 45): the last one is read)"},
    {"two_inputs_on_one_channel", nullptr, nullptr, LevelsSet(R"("di3": 1)"), 1, "",
     "  warning: CONFIG:1:52: inputs 1 and 3 both read DI channel 1: one contact gives both "
     "their supply alarms"},
    {"inputs_1_and_2_on_one_channel", nullptr, nullptr, LevelsSet(R"("di2": 1)"), 1, "",
     "  warning: CONFIG:1:52: inputs 1 and 2 both read DI channel 1: one contact gives both "
     "their supply alarms"},
    {"mode_2_evaluates_nothing", nullptr, nullptr, LevelsSet(R"("b_mode": 2)"), 1, "",
     "  warning: operator mode 2 evaluates no rule and no supply alarm: the device reports no "
     "alarm"},
    {"mode_3_without_a_threshold_file", nullptr, nullptr, LevelsSet(R"("b_mode": 3)"), 1, "",
     "  warning: operator mode 3 evaluates the threshold file's ALARM rules, and no threshold "
     "file was found: the device reports no alarm"},
    {"mode_5_without_bands", nullptr, nullptr, LevelsSet(R"("b_mode": 5)"), 1, "",
     "  warning: operator mode 5 evaluates the bands of \"thresholdSetting\", and it gives none: "
     "the device reports no alarm"},
    {"ini_file_with_byte_order_mark", "ini/17.ini",
     "\xEF\xBB\xBF[AI]\nvolts=40F4F0101001,mains\n[ALARM]\nvolts_hi=40F4F0101001,upper\n",
     Devices(kAllModesSet), 2,
     "  error: device 17: InitSetting failed: ./ini/17.ini:1:1: '=' character not found in line",
     "  warning: threshold file ./ini/17.ini starts with a UTF-8 byte order mark, which the INI "
     "reader takes as part of its first line: remove it (the file is refused, or its first line "
     "read as another)"},
    {"yaml_syntax_error", "ini/17.yaml", "AI:\n  volts: a: b\n", Devices(kAllModesSet), 2,
     "  error: device 17: InitSetting failed: ./ini/17.yaml:2:11: illegal map value", ""},
    {"ini_section_missing", "ini/unicom/17.ini", "[AI]\nvolts=40F4F0101001,mains\n",
     Devices(kAllModesSet), 2,
     "  error: device 17: InitSetting failed: ./ini/unicom/17.ini: section [ALARM] is missing or "
     "empty, and operator mode 1 needs it",
     ""},
    {"host_table_text", nullptr, nullptr,
     R"([{"dataId": 17, "host": {"alarmLevels": {"40F4F0101001": "x"}}}])", 2,
     R"(qz-host: CONFIG:1:58: "alarmLevels" member "40F4F0101001" must be a whole number from )"
     R"(-2147483648 to 2147483647, not a text)",
     ""},
    {"host_table_misspelt", nullptr, nullptr, R"([{"dataId": 17, "host": {"alarmLevel": {}}}])", 2,
     R"(qz-host: CONFIG:1:40: unknown member "alarmLevel" ("host" has alarmLevels, )"
     R"(alarmThresholds, baoSettings; did you mean "alarmLevels"?))",
     ""},
    {"level_written_with_a_fraction", nullptr, nullptr,
     Devices(R"("di1_mode": 1.0, "di2_mode": 0, "di3_mode": 0)"), 0, "", ""},
    // One device whose set-up fails and one with a warning: the error wins.
    {"error_outranks_warning", "ini/17.yaml", "AI: [\n",
     R"([{"dataId": 17, "settings": {"appSetting": {"di1_mode": 0, "di2_mode": 0, "di3_mode": 0}}},
        {"dataId": 18, "settings": {"appSetting": {"di1": 4, "di2": 5, "di3": 6,
            "di1_mode": 0, "di2_mode": 0}}}])",
     2, "  error: device 17: InitSetting failed: ./ini/17.yaml:2:1: end of sequence flow not found",
     "  warning: CONFIG:2:51: \"di3_mode\" is not set: input 3 (DI channel 6) is in alarm while "
     "it reads 0"},
};

// The last argument names each test after its row. Without it GoogleTest numbers the rows, and
// inserting one would rename all the rows behind it.
INSTANTIATE_TEST_SUITE_P(Field, QzHostCheckMistake, ::testing::ValuesIn(kMistakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A setting that the device's conversion reads as another value.
struct ConversionCase {
    // Used as the test's name, with the same limits as in MistakeCase: letters, digits and
    // underscores, and no name twice.
    const char* name;
    std::string devices;
    // The text behind the location up to the end of the line. It includes what the value is read
    // as, so a row checks the conversion's result and not just that there was a complaint.
    std::string warning;
};

// Makes a failing test show the row's name, as the overload for MistakeCase does.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

// Adds nothing of its own; it exists because the parameter's type belongs to the fixture's class.
class QzHostCheckConversion : public QzHostCheck,
                              public ::testing::WithParamInterface<ConversionCase> {};

// Needs the row's warning to be there but does not count warnings, so a configuration may give
// others beside it. Only an error would change the status from 1 to 2.
TEST_P(QzHostCheckConversion, WarnsWithMemberAndReading) {
    const HostRun run = Check(GetParam().devices);
    const std::string report = Output(run);
    EXPECT_EQ(run.exit_code, 1) << report << run.errors;
    // The ": " in front stands for the end of the location. As HasWarning compares the end of the
    // line, a text that goes on after the expected reading does not match.
    EXPECT_TRUE(HasWarning(report, ": " + GetParam().warning)) << GetParam().warning << "\n"
                                                               << report;
    // Each names its member in the configuration.
    EXPECT_NE(report.find("  warning: " + dir_.Path() + "/devices.json:1:"), std::string::npos)
        << report;
}

// Settings of data id 17 in mode 5 with one band entry "a" of signal "v".
std::string BandDevices(const std::string& members) {
    // `members` follows a comma, so it has to hold at least one member and no comma at its end.
    // "b_mode" 5 is the mode whose bands are read from "thresholdSetting".
    return Devices(std::string(R"("b_mode": 5, )") + kAllModesSet,
                   R"({"a": {"ID": "0100", "SignalName": "v", )" + members + "}}");
}

// Values beyond int are expected as std::atoi gives them here, because the standard does not
// define that result and a fixed number could fail with another C library. Delays are limited
// instead: 4294967301 is 2^32 + 5 and must read as 86400 s, so it may not be cut to 32 bits first,
// which would give 5. "3e1" reads as 3, since the conversion stops at the "e", and "1e39" is above
// the largest float, about 3.4e38, hence inf.
const ConversionCase kConversionCases[] = {
    {"mode_boolean", Devices(R"("di1_mode": true, "di2_mode": 1, "di3_mode": 0)"),
     R"("appSetting" member "di1_mode" is true, a boolean: reads as level 0)"},
    {"mode_text_not_a_number", Devices(R"("di1_mode": 0, "di2_mode": "on", "di3_mode": 0)"),
     R"("appSetting" member "di2_mode" is "on", not a number: reads as level 0)"},
    {"mode_fraction", Devices(R"("di1_mode": 0, "di2_mode": 0, "di3_mode": "0.7")"),
     R"("appSetting" member "di3_mode" is "0.7", not a whole number: reads as level 0)"},
    {"mode_beyond_one", Devices(R"("di1_mode": 0, "di2_mode": 2, "di3_mode": 0)"),
     R"("appSetting" member "di2_mode" is 2, beyond 1: reads as level 1)"},
    {"operator_mode_beyond_int", LevelsSet(R"("b_mode": 4294967299)"),
     R"("appSetting" member "b_mode" is 4294967299, beyond int: reads as operator mode )" +
         std::to_string(std::atoi("4294967299"))},
    {"channel_below_zero", LevelsSet(R"("di2": -1)"),
     R"("appSetting" member "di2" is -1, below 0: reads as DI channel -1)"},
    {"channel_one_beyond_int", LevelsSet(R"("di1": 2147483648)"),
     R"("appSetting" member "di1" is 2147483648, beyond int: reads as DI channel )" +
         std::to_string(std::atoi("2147483648"))},
    {"channel_text_beyond_int", LevelsSet(R"("di1": "4294967297")"),
     R"("appSetting" member "di1" is "4294967297", beyond int: reads as DI channel )" +
         std::to_string(std::atoi("4294967297"))},
    {"channel_exponent", LevelsSet(R"("di3": "3e1")"),
     R"("appSetting" member "di3" is "3e1", not a decimal number: reads as DI channel 3)"},
    {"delay_clamped", LevelsSet(R"("di1_alarm_delay": 99999999999)"),
     R"("appSetting" member "di1_alarm_delay" is 99999999999, beyond 86400 s, the longest )"
     R"(delay: reads as 86400 s)"},
    {"delay_text_clamped", LevelsSet(R"("di2_clear_delay": "4294967301")"),
     R"("appSetting" member "di2_clear_delay" is "4294967301", beyond 86400 s, the longest )"
     R"(delay: reads as 86400 s)"},
    {"delay_not_a_number", LevelsSet(R"("di3_alarm_delay": "5 s")"),
     R"("appSetting" member "di3_alarm_delay" is "5 s", not a number: reads as 5 s)"},
    // One rule: a number with anything beside it warns, whatever it is.
    {"delay_with_a_blank_after_it", LevelsSet(R"("di1_alarm_delay": "5 ")"),
     R"("appSetting" member "di1_alarm_delay" is "5 ", a number with a blank after it: reads )"
     R"(as 5 s)"},
    {"delay_with_blanks_before_it", LevelsSet(R"("di2_alarm_delay": "  5")"),
     R"("appSetting" member "di2_alarm_delay" is "  5", a number with a blank before it: reads )"
     R"(as 5 s)"},
    {"delay_with_a_plus_sign", LevelsSet(R"("di3_alarm_delay": "+5")"),
     R"("appSetting" member "di3_alarm_delay" is "+5", a number with a plus sign: reads as 5 s)"},
    {"delay_with_a_nul", LevelsSet(R"("di1_clear_delay": "5\u0000")"),
     R"("appSetting" member "di1_clear_delay" is "5\u0000", a number with a NUL byte: reads as )"
     R"(5 s)"},
    {"band_value_with_a_blank",
     BandDevices(R"("UpValue": " 250", "UpReconverValue": 220, "UpAlarmLevel": 1)"),
     R"(thresholdSetting "a" member "UpValue" is " 250", a number with a blank before it: reads )"
     R"(as 250)"},
    {"delay_fraction", LevelsSet(R"("di1_clear_delay": 2.5)"),
     R"("appSetting" member "di1_clear_delay" is 2.5, not a whole number: reads as 2 s)"},
    {"delay_boolean", LevelsSet(R"("di2_alarm_delay": true)"),
     R"("appSetting" member "di2_alarm_delay" is true, a boolean: reads as 0 s)"},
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
     R"(thresholdSetting "a" member "Low2AlarmLevel" is 99999999999, beyond int: reads as )" +
         std::to_string(std::atoi("99999999999"))},
};

INSTANTIATE_TEST_SUITE_P(Settings, QzHostCheckConversion, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A configuration on a FIFO is read once a writer has written it and closed
// it, and the report goes on as for a file.
TEST_F(QzHostCheck, ConfigurationOnAFifoIsReadWhenWritten) {
    // The FIFO has a name of its own and not devices.json, which Check would write to as a file.
    const std::string fifo = dir_.Path() + "/devices.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // A folder where the threshold file of device 17 is looked for gives one error and one
    // warning, the same as the row yaml_file_a_folder. The last line can then show that the report
    // ran through after the wait.
    dir_.MakeDir("ini/17.yaml");
    qz::test::HostStart start;
    // Puts standard error on a pipe so that the test can read a line from it while qz-host is
    // still running; Finish returns the output only at the end.
    start.errors_on_pipe = true;
    qz::test::HostProcess host({"check", fifo, "--quiet-plugin"}, start);
    std::string line;
    // Reading the message first proves that it is printed before any data arrives. If the writer
    // came first, a host that speaks up only after the wait would pass as well.
    ASSERT_TRUE(host.ReadErrorLine(line));
    EXPECT_EQ(line, "qz-host: waiting for " + fifo + ", a FIFO, to be written");
    {
        // Opening a FIFO for writing blocks until the other side has it open for reading, so this
        // line waits for qz-host. The braces matter: the writer's destructor closes the FIFO,
        // which gives the reader its end of file. With the writer still open at Finish, both
        // processes would wait for each other.
        std::ofstream writer(fifo);
        writer << kTwoDevices;
    }
    const HostRun run = host.Finish();
    // The status is that of the folder's error; the wait itself changes nothing in it.
    EXPECT_EQ(run.exit_code, 2) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "check: 2 devices, 1 error, 1 warning") << Output(run);
}

// A threshold file that discovery took and that is gone when it is read
// again: its error names it with the system's reason, and the check of its
// text reads nothing.
TEST(QzHostCheckVanishedFile, IsNamedWithTheSystemsReason) {
    // The directory is left empty, which is the state after the file has vanished. The functions
    // are called directly, as a file that disappears between two reads is hard to arrange from
    // outside a running process.
    qz::test::TempWorkDir dir;
    for (const std::string name : {"./ini/17.yaml", "./ini/17.ini"}) {
        SCOPED_TRACE(name);
        // The optional must hold a value before it is read through `error->` below, so its absence
        // stops the test.
        const std::optional<ThresholdFileError> error = ThresholdFileReadingError(name, 1);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->located, name + ": cannot open it: No such file or directory");
        // Only `chosen` is filled in, as if discovery had found this one file and nothing worth a
        // remark. A file that cannot be opened then has to give an empty list, not a second report
        // of the same problem.
        ThresholdCandidates candidates;
        candidates.chosen = name;
        EXPECT_EQ(ThresholdFileWarnings(candidates), std::vector<std::string>());
    }
}

// The device's type names the fallback file that a passed-over candidate
// leaves to discovery.
constexpr const char* kFallbackFile = "ini/qz_ac_pdu.yaml";

// One row describes an entry at a candidate's place and the single warning that it gives.
// Together, `warning` and `chosen` tell whether the candidate is passed over, taken, or keeps the
// device from being set up.
struct CandidateCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they use
    // paths relative to the work directory.
    void (*make)();  // creates the candidate in the working directory
    // The whole text between "  warning: " and the end of the line.
    std::string warning;
    std::string chosen;  // the report's threshold file line, empty when none
};

// Shows the row's name in place of its bytes when a test fails.
void PrintTo(const CandidateCase& c, std::ostream* out) { *out << c.name; }

class QzHostCheckCandidate : public QzHostCheck,
                             public ::testing::WithParamInterface<CandidateCase> {};

// Each candidate comes before the fallback file, so a candidate that is
// passed over shows which file is read instead.
TEST_P(QzHostCheckCandidate, WarnsOfTheCandidate) {
    // This also creates the folder "ini", which the hooks need for their links and FIFOs, so it
    // has to come before make().
    dir_.Write(kFallbackFile, kQuietYaml);
    GetParam().make();
    // "b_mode" is left out, so the device is in operator mode 1, in which kQuietYaml gives no
    // warning of its own.
    const HostRun run = Check(Devices(kAllModesSet));
    const std::string report = Output(run);
    EXPECT_EQ(run.exit_code, 1) << report << run.errors;
    EXPECT_NE(report.find("  warning: " + GetParam().warning + "\n"), std::string::npos) << report;
    // An empty `chosen` means more than a missing line: the report must also say why the device
    // was not set up, so that a report which merely lost the line does not pass.
    if (GetParam().chosen.empty()) {
        EXPECT_EQ(report.find("threshold file:"), std::string::npos) << report;
        EXPECT_NE(report.find("  not set up: its threshold file would hold it at start-up\n"),
                  std::string::npos)
            << report;
    } else {
        EXPECT_NE(report.find("  threshold file: " + GetParam().chosen + "\n"), std::string::npos)
            << report;
    }
    // Exactly one warning and no error. This shows as well that a passed-over candidate does not
    // make the fallback file warn.
    EXPECT_NE(report.find("check: 1 device, 0 errors, 1 warning\n"), std::string::npos) << report;
}

// The target of a symbolic link is resolved from the link's own folder, so "gone.yaml" means
// ini/gone.yaml, which is never created. /dev/null opens and reads as empty, so that candidate is
// chosen and gives no rules and no error.
const CandidateCase kCandidateCases[] = {
    {"dangling_link", [] { ASSERT_EQ(symlink("gone.yaml", "ini/17.yaml"), 0); },
     "threshold file candidate ./ini/17.yaml is a dangling link: passed over",
     "./ini/qz_ac_pdu.yaml"},
    {"link_loop",
     [] {
         // The two links point at each other: ini/17.ini leads to ini/other.ini and back, and
         // opening either fails. Both are needed, as the first alone would be a dangling link.
         ASSERT_EQ(symlink("other.ini", "ini/17.ini"), 0);
         ASSERT_EQ(symlink("17.ini", "ini/other.ini"), 0);
     },
     "threshold file candidate ./ini/17.ini is a link loop: passed over", "./ini/qz_ac_pdu.yaml"},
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
    // Pairs the warnings with a rule line of the same report, so a message that says which entry
    // wins is compared with the entry that was in fact kept.
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::string> warnings;
        std::string kept;  // a rule line of the report
    };
    // The two kinds of repeat go opposite ways. A key twice in one section keeps the last value,
    // so "second" wins over "first"; a section that comes twice keeps the first, so "amps" in the
    // second "AI" is not read. The flow mapping has both on one line, which makes the column the
    // only thing that tells the places apart: the second "a" stands at column 28.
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
        // Each row overwrites the same file, so nothing has to be removed between rows.
        dir_.Write("ini/17.yaml", c.file);
        const HostRun run = Check(Devices(std::string(R"("b_mode": 1, )") + kAllModesSet));
        const std::string report = Output(run);
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(report.find("  warning: " + warning + "\n"), std::string::npos)
                << warning << "\n"
                << report;
        }
        // The exit status is left open here; the rows are about the warnings and the rule kept.
        EXPECT_NE(report.find(c.kept), std::string::npos) << report;
    }
}

// The same key in different mappings repeats nothing.
TEST_F(QzHostCheck, YamlKeysOfDifferentSectionsAreNoDuplicates) {
    // "volts" stands in four mappings: in AI, in ALARM and in two elements of a list. A check that
    // collected names over the whole document, or over the whole list, would report a repeat.
    dir_.Write("ini/mobile/17.yaml",
               "AI:\n  volts: \"40F4F0101001,mains\"\nALARM:\n  volts: \"40F4F0101001,equal\"\n"
               "other:\n  - {volts: 1}\n  - {volts: 2}\n");
    const HostRun run = Check(Devices(std::string(R"("b_mode": 3, )") + kAllModesSet));
    const std::string report = Output(run);
    // These words are part of both duplicate messages, for keys and for sections, so one search
    // covers the two.
    EXPECT_EQ(report.find("appears again"), std::string::npos) << report;
    // Shows that the file was taken. Without this, a file that was not discovered would also give
    // a report without repeats, and the test would prove nothing.
    EXPECT_NE(report.find("  threshold file: ./ini/mobile/17.yaml\n"), std::string::npos) << report;
}

// Member names compared as the JSON reader compares them: after their
// escapes, and only within one object; a name in a text or a comment is none.
TEST_F(QzHostCheck, JsonDuplicatesAreTheNamesTheReaderSees) {
    // `repeats` is the complete list for the report, in order. An empty one demands that no repeat
    // is reported.
    struct Case {
        const char* name;
        std::string devices;
        std::vector<std::string> repeats;  // "<data id>: <warning text after the location>"
    };
    // Starts with a comma because it is appended behind other members of "appSetting".
    const std::string levels = std::string(", ") + kAllModesSet;
    const Case cases[] = {
        {"escaped_name",
         Devices(R"("di1_mode": 0, "di\u0031_mode": 1, "di2_mode": 0, "di3_mode": 0)"),
         {"17: key \"di1_mode\" appears again in \"settings\"/\"appSetting\" (first at line 1, "
          "column 45): the last one is read"}},
        {"names_in_texts_and_comments",
         Devices(R"("b_mode": 1, /* "b_mode": 2, */ "di1": 1)" + levels,
                 R"({"a": {"SignalName": "x\": {\"ID\": 1, \"ID", "ID": "2"}})"),
         {}},
        {"same_names_in_other_objects",
         R"([{"dataId": 17, "settings": {"appSetting": {"di1_mode": 0, "di2_mode": 0,
             "di3_mode": 0}}},
            {"dataId": 18, "dataId": 19, "settings": {"appSetting": {"di1_mode": 0,
             "di2_mode": 0, "di3_mode": 0}}}])",
         {"19: key \"dataId\" appears again in the device (first at line 3, column 14): the "
          "last one is read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun run = Check(c.devices);
        std::vector<std::string> repeats;
        std::string device;
        // Walks through the report and remembers the device whose section it is in, since a
        // warning line does not name the device itself.
        for (const std::string& line : run.lines) {
            if (line.compare(0, 7, "device ") == 0) device = line.substr(7);
            // The search includes the colon before "key", so "unknown key" warnings do not match.
            // The path, line and column before this point are dropped.
            const std::size_t at = line.find(": key \"");
            if (line.compare(0, 11, "  warning: ") == 0 && at != std::string::npos) {
                // `line.substr(at)` starts with ": key", so putting the number in front gives "17:
                // key ...", the form used in the table.
                repeats.push_back(device + line.substr(at));
            }
        }
        // Compares whole lists, so a missing, an additional or a misplaced repeat fails the row.
        EXPECT_EQ(repeats, c.repeats) << Output(run) << run.errors;
    }
}

// The README quotes a warning as check prints it.
TEST_F(QzHostCheck, ReadmeQuotesTheUnknownKeyWarning) {
    // The misspelling and its value have to be those that the README uses. A change to the wording
    // of the warning needs a change to the README as well.
    const HostRun run = Check(LevelsSet(R"("di1_alarm_dealy": 5)"));
    std::string warning;
    for (const std::string& line : run.lines) {
        const std::size_t at = line.find("unknown key ");
        // Cuts off everything before "unknown key", because the location holds the path of a
        // temporary directory that the README cannot quote.
        if (at != std::string::npos) warning = line.substr(at);
    }
    // With an empty warning the search below would look for two backquotes side by side and say
    // nothing about the quotation.
    ASSERT_FALSE(warning.empty()) << Output(run);
    // The README's text with its line breaks as spaces.
    std::string readme = qz::test::ReadFileBytes(QZ_EXAMPLE_DIR "/../../README.md");
    // Lets the README break the quotation across lines at a blank. A continuation line must not be
    // indented, as its additional blanks would stay in the text.
    for (char& c : readme) c = c == '\n' ? ' ' : c;
    // The backquotes on both sides demand that the README quotes the warning from its start to its
    // end, not a part of it.
    EXPECT_NE(readme.find("`" + warning + "`"), std::string::npos) << warning;
}

// Runs the example that comes with qz-host, named by an option and not by a path, so neither a
// configuration nor a threshold file is written here. An example that starts to give a warning
// fails this test even though the run itself would still finish.
TEST_F(QzHostCheck, BundledExamplePassesWithoutWarning) {
    const HostRun run = RunHost({"check", "--example", "--quiet-plugin"});
    EXPECT_EQ(run.exit_code, 0) << Output(run) << run.errors;
    EXPECT_NE(Output(run).find("  threshold file: ./ini/17.yaml\n"), std::string::npos);
    EXPECT_EQ(Output(run).find("warning:"), std::string::npos) << Output(run);
    EXPECT_NE(Output(run).find("check: 1 device, 0 errors, 0 warnings\n"), std::string::npos);
}

}  // namespace
