// Reading the chosen threshold file: what each mode stores from AI and
// ALARM, the splitting of values, the readers' errors and what they leave
// behind, merging over a second InitSetting, and the AI listing.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/streams/cout_redirect.h"
#include "tests/settings/settings_device.h"
#include "tests/settings/yaml_cpp_release.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace {

using qz::streams::CoutCapture;
using qz::test::Band;
using qz::test::LinesStartingWith;
using qz::test::ParseJson;
using qz::test::SettingsTestDevice;
using qz::test::TempWorkDir;

// Settings for one mode, with a threshold entry that has Up values. If the JSON phase runs, that
// entry leaves a trace in the Up band, which the error tests use to show that the phase was
// skipped.
Json::Value ModeSettings(int mode) {
    Json::Value settings =
        ParseJson(R"({"thresholdSetting": {"x": {"ID": "40F4F0109", "SignalName": "ua",
        "UpValue": 1, "UpReconverValue": 1, "UpAlarmLevel": 1}}})");
    // Indexing creates the missing "appSetting" object, so the mode can be added to the parsed
    // text as a number.
    settings["appSetting"]["b_mode"] = mode;
    return settings;
}

// A socket bears the name: it exists for discovery, but cannot be opened.
class UnopenableFile {
public:
    // Binding creates the directory entry at `path`, whose parent directory must already exist.
    // Opening a socket's name as a file fails even for root, which removing read permission would
    // not achieve. A constructor cannot use ASSERT, so a failed bind is recorded and the test goes
    // on.
    explicit UnopenableFile(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        // The address starts zeroed and the copy leaves out the last byte, so the path stays
        // terminated even if it is cut.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    // Closing the descriptor leaves the name in the directory; removing it is left to whoever owns
    // the directory.
    ~UnopenableFile() { close(fd_); }
    // A copy would close the same descriptor twice. The error test builds the object in place
    // inside an optional, so it needs no copy or move.
    UnopenableFile(const UnopenableFile&) = delete;
    UnopenableFile& operator=(const UnopenableFile&) = delete;

private:
    int fd_;
};

// ---------------------------------------------------------------------------
// What each mode takes from a valid file.

struct FileCase {
    // Also the suffix of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its suite.
    const char* name;
    const char* contents;
    int mode;
    // The complete expected map, not a subset: the device starts empty and the maps are compared
    // for equality.
    AiRules ai;
    AlarmRules alarms;
};

// GoogleTest finds this overload through the namespace of FileCase. Without it a failure report
// would print the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

// Writes the case's file under ini/, runs InitSetting on a fresh device in the case's mode and
// compares both rule maps. The file name selects the format, so the INI and YAML suites share this
// check.
void ExpectStored(const char* file_name, const FileCase& c) {
    TempWorkDir dir;
    dir.Write(std::string("ini/") + file_name, c.contents);
    SettingsTestDevice device;
    CoutCapture out;
    // Success does not depend on storing anything: modes that take no entry from the file return
    // true as well.
    EXPECT_TRUE(device.InitSetting(ModeSettings(c.mode)));
    EXPECT_EQ(device.Ai(), c.ai);
    EXPECT_EQ(device.Alarms(), c.alarms);
    // The listing header appears once in every mode, with an empty map too.
    EXPECT_EQ(LinesStartingWith(out.Lines(), "AI 17").size(), 1u);
    EXPECT_EQ(device.HostInitSettingCalls(), 1u);
}

std::string CaseName(const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; }

// Each AI line covers one way to split a value: a comma followed by a name, no comma, nothing
// before the comma, and a second comma inside the name. OTHER must be passed over.
constexpr const char* kIni =
    "; rules of the AC unit\n"
    "[AI]\n"
    "ua = 40F4F0101001,A相电压 ; 巡检\n"
    "plain=40F4F0102001\n"
    "lead=,仅名称\n"
    "two=40F4F0103001,名称,带逗号\n"
    "[ALARM]\n"
    "ua_high=40F4F0104001,upper\n"
    "ub=40F4F0105001\n"
    "[OTHER]\n"
    "x=1\n";

// A value is split at its first comma into id and name. "40F4F0103001,名称,带逗号" gives 40F4F0103001
// and "名称,带逗号", while a value without a comma serves as both, as `plain` shows.
const AiRules kIniAi = {
    {"lead", {"", "仅名称"}},
    {"plain", {"40F4F0102001", "40F4F0102001"}},
    {"two", {"40F4F0103001", "名称,带逗号"}},
    {"ua", {"40F4F0101001", "A相电压 ; 巡检"}},  // an inline comment stays in the value
};

class IniFile : public ::testing::TestWithParam<FileCase> {};
TEST_P(IniFile, ModeTakesItsSections) { ExpectStored("17.ini", GetParam()); }

// Mode 1 keeps only the id of an ALARM value, so "40F4F0104001,upper" is stored as 40F4F0104001,
// while mode 3 stores the whole text and ignores AI. Modes 0, 2 and 5 store nothing and accept a
// file that has neither section.
INSTANTIATE_TEST_SUITE_P(
    Modes, IniFile,
    ::testing::Values(FileCase{"mode_1_ai_and_alarm_ids",
                               kIni,
                               1,
                               kIniAi,
                               {{"ua_high", "40F4F0104001"}, {"ub", "40F4F0105001"}}},
                      FileCase{"mode_3_whole_alarm_values",
                               kIni,
                               3,
                               {},
                               {{"ua_high", "40F4F0104001,upper"}, {"ub", "40F4F0105001"}}},
                      FileCase{"mode_3_needs_no_ai",
                               "[ALARM]\nua_low=40F4F0104002,lower\n",
                               3,
                               {},
                               {{"ua_low", "40F4F0104002,lower"}}},
                      FileCase{"mode_2_nothing", kIni, 2, {}, {}},
                      FileCase{"mode_5_nothing", kIni, 5, {}, {}},
                      FileCase{"mode_0_nothing", kIni, 0, {}, {}},
                      FileCase{"mode_2_file_without_sections", "x=1\n", 2, {}, {}}),
    CaseName);

// The same rules as kIni, plus an empty value. `lead` has to be quoted because a plain YAML scalar
// cannot begin with a comma.
constexpr const char* kYaml =
    "# rules of the AC unit\n"
    "AI:\n"
    "  ua: 40F4F0101001,A相电压\n"
    "  plain: 40F4F0102001\n"
    "  lead: \",仅名称\"\n"
    "  two: '40F4F0103001,名称,带逗号'\n"
    "  empty:\n"
    "ALARM:\n"
    "  ua_high: 40F4F0104001,upper\n"
    "  \"ub\": 40F4F0105001\n"
    "OTHER: {x: 1}\n";

// The AI entries of kYaml: its empty value reads as the text "null".
const AiRules kYamlAi = {
    {"empty", {"null", "null"}},
    {"lead", {"", "仅名称"}},
    {"plain", {"40F4F0102001", "40F4F0102001"}},
    {"two", {"40F4F0103001", "名称,带逗号"}},
    {"ua", {"40F4F0101001", "A相电压"}},
};

class YamlFile : public ::testing::TestWithParam<FileCase> {};
TEST_P(YamlFile, ModeTakesItsEntries) { ExpectStored("17.yaml", GetParam()); }

// Unlike an INI file, a YAML file may lack AI or ALARM, or leave them empty, in modes 1 and 3: the
// missing part is passed over without an error. A top-level list or an empty document also loads,
// whereas a top-level scalar is an error, tested further below. Section names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Modes, YamlFile,
    ::testing::Values(
        FileCase{"mode_1_ai_and_alarm_ids",
                 kYaml,
                 1,
                 kYamlAi,
                 {{"ua_high", "40F4F0104001"}, {"ub", "40F4F0105001"}}},
        FileCase{"mode_1_empty_ai_value_after_alarm",
                 "ALARM:\n  k: 40F4F0104001,upper\nAI:\n  empty:\n  b: 'I,d,e'\n",
                 1,
                 {{"b", {"I", "d,e"}}, {"empty", {"null", "null"}}},
                 {{"k", "40F4F0104001"}}},
        // A plain ~ is a null as an empty value is, as value and as key.
        FileCase{"mode_3_null_alarm_values_and_key",
                 "ALARM:\n  e:\n  t: ~\n  q: 'null'\n  ~: 40F4F0104001,equal\n",
                 3,
                 {},
                 {{"e", "null"}, {"t", "null"}, {"q", "null"}, {"null", "40F4F0104001,equal"}}},
        FileCase{"mode_3_whole_alarm_values",
                 kYaml,
                 3,
                 {},
                 {{"ua_high", "40F4F0104001,upper"}, {"ub", "40F4F0105001"}}},
        FileCase{"mode_2_nothing", kYaml, 2, {}, {}}, FileCase{"mode_5_nothing", kYaml, 5, {}, {}},
        FileCase{"mode_0_nothing", kYaml, 0, {}, {}},
        FileCase{"mode_1_alarm_without_ai",
                 "ALARM:\n  k: 40F4F0104001,equal\n",
                 1,
                 {},
                 {{"k", "40F4F0104001"}}},
        FileCase{"mode_3_without_alarm", "AI:\n  ua: 40F4F0101001,A\n", 3, {}, {}},
        FileCase{"mode_1_lower_case_ai_is_not_ai", "ai:\n  ua: 40F4F0101001,A\n", 1, {}, {}},
        FileCase{"mode_1_empty_sections", "AI:\nALARM: []\n", 1, {}, {}},
        FileCase{"mode_2_top_level_list", "- AI\n- ALARM\n", 2, {}, {}},
        FileCase{"mode_1_empty_document", "", 1, {}, {}}),
    CaseName);

// ---------------------------------------------------------------------------
// Errors: each leaves the mode, the data id and the entries stored before it,
// and skips the listing, the JSON phase and the host's InitSetting.

enum class Special { kNone, kUnopenable, kDirectory };

// One failing file and the state it must leave. `contents` is written only when `special` is
// kNone; the other two kinds put a socket or a directory at the file's name instead.
struct ErrorCase {
    const char* name;
    const char* file;
    const char* contents;
    Special special;
    int mode;
    const char* message;  // part of the reader's error text
    AiRules stored_ai;    // stored before the error, besides the earlier entries
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class FileError : public ::testing::TestWithParam<ErrorCase> {};

// Seeds the device with earlier entries, makes InitSetting fail and then checks both sides: what
// was set or stored before the error is kept, and the steps that would have followed have left no
// trace.
TEST_P(FileError, LeavesEverythingStoredBeforeIt) {
    const ErrorCase& c = GetParam();
    TempWorkDir dir;
    // Binding a socket does not create directories, so ini/ has to exist before the unopenable
    // file is made.
    dir.MakeDir("ini");
    const std::string path = std::string("ini/") + c.file;
    // A directory passes discovery by its name just as a file does, and the failure comes only
    // when the reader uses it.
    if (c.special == Special::kDirectory) dir.MakeDir(path);
    if (c.special == Special::kNone) dir.Write(path, c.contents);
    // Declared outside the condition so that the socket stays open until the test ends. It is
    // destroyed before `dir`, which was declared earlier.
    std::optional<UnopenableFile> socket_file;
    if (c.special == Special::kUnopenable) socket_file.emplace(path);

    SettingsTestDevice device;
    const std::pair<std::string, std::string> earlier_rule{"40F4F0109001", "earlier"};
    // These entries stand for the result of an earlier successful call. Their key occurs in no
    // case's file, so a map that was cleared or replaced shows up as a missing entry.
    device.Ai()["earlier"] = earlier_rule;
    device.Alarms()["earlier_high"] = "40F4F0109002";
    device.Bands(Band::kUp)["earlier"] = BandEntry("40F4F0109003001", 1.0f, 2.0f, true, 1);
    // The expected map is the union of what this file stored before failing and the earlier entry.
    AiRules expected_ai = c.stored_ai;
    expected_ai["earlier"] = earlier_rule;

    CoutCapture out;
    try {
        device.InitSetting(ModeSettings(c.mode));
        // Reached only if nothing was thrown. It records a failure without leaving the test, so
        // the state checks below still run.
        ADD_FAILURE() << "InitSetting returned";
    } catch (const std::exception& error) {
        EXPECT_NE(std::strstr(error.what(), c.message), nullptr) << error.what();
    }
    // The mode and the data id are set before the file is read, so both hold the new values in
    // spite of the error.
    EXPECT_EQ(device.Mode(), c.mode);
    EXPECT_EQ(device.RecordDataId(), 17u);
    EXPECT_EQ(device.Ai(), expected_ai);
    // AI is read before ALARM and no case here gets as far as storing an ALARM entry, so only the
    // earlier one remains.
    EXPECT_EQ(device.Alarms(), (AlarmRules{{"earlier_high", "40F4F0109002"}}));
    ASSERT_EQ(device.Bands(Band::kUp).size(), 1u);  // the four-band phase did not run
    EXPECT_TRUE(std::get<kBandActive>(device.Bands(Band::kUp).at("earlier")));
    const auto lines = out.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AI 17"), 0);
    EXPECT_TRUE(LinesStartingWith(lines, "here").empty());
    // The chosen file is announced before it is read, so the line is present even when opening
    // fails. The prefix ends at the dot to match both .ini and .yaml.
    EXPECT_EQ(LinesStartingWith(lines, "parse ini/yaml filename:./ini/17.").size(), 1u);
    EXPECT_EQ(device.HostInitSettingCalls(), 0u);
}

// A short name for the ordinary case, to keep the tables below readable.
constexpr Special kFile = Special::kNone;

// yaml-cpp 0.7 names the key and the file in these errors; 0.6 does not.
#if QZ_YAML_CPP_VERSION >= 700
constexpr const char* kScalarIndexError = "operator[] call on a scalar (key: \"ALARM\")";
constexpr const char* kBadFileError = "bad file: ./ini/17.yaml";
#else
constexpr const char* kScalarIndexError = "operator[] call on a scalar";
constexpr const char* kBadFileError = "bad file";
#endif

INSTANTIATE_TEST_SUITE_P(
    Ini, FileError,
    ::testing::Values(
        ErrorCase{"mode_1_without_alarm",
                  "17.ini",
                  "[AI]\nua=40F4F0101001,A\n",
                  kFile,
                  1,
                  "No such node (ALARM)",
                  {{"ua", {"40F4F0101001", "A"}}}},
        ErrorCase{"mode_1_empty_alarm_is_absent",
                  "17.ini",
                  "[AI]\nua=40F4F0101001,A\n[ALARM]\n",
                  kFile,
                  1,
                  "No such node (ALARM)",
                  {{"ua", {"40F4F0101001", "A"}}}},
        ErrorCase{"mode_1_lower_case_ai",
                  "17.ini",
                  "[ai]\nua=40F4F0101001,A\n[ALARM]\nk=v\n",
                  kFile,
                  1,
                  "No such node (AI)",
                  {}},
        ErrorCase{"mode_3_without_alarm",
                  "17.ini",
                  "[AI]\nua=40F4F0101001,A\n",
                  kFile,
                  3,
                  "No such node (ALARM)",
                  {}},
        ErrorCase{"duplicate_key",
                  "17.ini",
                  "[AI]\nua=40F4F0101001,A\nua=40F4F0101001,B\n",
                  kFile,
                  1,
                  "17.ini(3): duplicate key name",
                  {}},
        ErrorCase{"duplicate_section",
                  "17.ini",
                  "[AI]\na=1\n[ALARM]\nb=2\n[AI]\nc=3\n",
                  kFile,
                  1,
                  "17.ini(5): duplicate section name",
                  {}},
        ErrorCase{"mode_2_line_without_equals",
                  "17.ini",
                  "[AI]\nua\n",
                  kFile,
                  2,
                  "17.ini(2): '=' character not found in line",
                  {}},
        ErrorCase{"mode_5_unclosed_bracket",
                  "17.ini",
                  "[AI\nua=1\n",
                  kFile,
                  5,
                  "17.ini(1): unmatched '['",
                  {}},
        ErrorCase{"byte_order_mark",
                  "17.ini",
                  "\xEF\xBB\xBF[AI]\nua=1\n[ALARM]\nk=v\n",
                  kFile,
                  1,
                  "17.ini(1): '=' character not found in line",
                  {}},
        ErrorCase{"unopenable", "17.ini", "", Special::kUnopenable, 1, "cannot open file", {}},
        ErrorCase{"directory", "17.ini", "", Special::kDirectory, 2, "read error", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Syntax errors again stop every mode tested and store nothing, while a bad ALARM in mode 1 comes
// after AI is stored. The first case shows that ALARM is looked up even in mode 2, which takes
// nothing from it. The mode 1 scalar case expects only the common part of the message, without the
// key. A list under AI or ALARM fails as "invalid node" because its items have no key.
INSTANTIATE_TEST_SUITE_P(
    Yaml, FileError,
    ::testing::Values(
        ErrorCase{"mode_2_top_level_scalar", "17.yaml", "rules\n", kFile, 2, kScalarIndexError, {}},
        ErrorCase{"mode_1_top_level_scalar",
                  "17.yaml",
                  "rules\n",
                  kFile,
                  1,
                  "operator[] call on a scalar",
                  {}},
        ErrorCase{"mode_5_syntax",
                  "17.yaml",
                  "AI: [40F4F0101001\n",
                  kFile,
                  5,
                  "end of sequence flow not found",
                  {}},
        ErrorCase{"mode_1_ai_list", "17.yaml", "AI:\n  - ua\n", kFile, 1, "invalid node", {}},
        ErrorCase{"mode_1_alarm_list_after_ai",
                  "17.yaml",
                  "AI:\n  ua: 40F4F0101001,A\nALARM:\n  - k\n",
                  kFile,
                  1,
                  "invalid node",
                  {{"ua", {"40F4F0101001", "A"}}}},
        ErrorCase{"mode_3_alarm_value_mapping",
                  "17.yaml",
                  "ALARM:\n  k: {id: 40F4F0104001}\n",
                  kFile,
                  3,
                  "bad conversion",
                  {}},
        ErrorCase{"mode_1_ai_key_list",
                  "17.yaml",
                  "AI:\n  [a, b]: 40F4F0101001,A\n",
                  kFile,
                  1,
                  "bad conversion",
                  {}},
        ErrorCase{"unopenable", "17.yaml", "", Special::kUnopenable, 1, kBadFileError, {}},
        ErrorCase{"directory", "17.yaml", "", Special::kDirectory, 1, kBadFileError, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A second InitSetting merges; the listing shows the whole map.

TEST(ThresholdFileMerge, SecondFileOverwritesSharedKeysAndKeepsTheOthers) {
    struct Format {
        const char* file;
        const char* first;
        const char* second;
    };
    // Both formats carry the same AI rules: `a` is only in the first file, `c` only in the second,
    // and `b` is in both with different values.
    const Format formats[] = {
        {"17.ini", "[AI]\na=40F4F0101001,A\nb=40F4F0102001,B\n[ALARM]\nk=40F4F0104001,upper\n",
         "[AI]\nc=40F4F0103003,C3\nb=40F4F0102002,B2\n[ALARM]\nm=40F4F0104002,lower\n"},
        {"17.yaml", "AI:\n  a: 40F4F0101001,A\n  b: 40F4F0102001,B\nALARM:\n  k: 40F4F0104001\n",
         "AI:\n  c: 40F4F0103003,C3\n  b: 40F4F0102002,B2\nALARM:\n  m: 40F4F0104002\n"},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.file);
        TempWorkDir dir;
        dir.Write(std::string("ini/") + format.file, format.first);
        SettingsTestDevice device;
        // A null settings value leaves the mode unset, and the file is then read as in mode 1: AI
        // is stored, and ALARM values are cut to their ids, so ",upper" is missing from the result
        // below.
        device.InitSetting(Json::Value());
        // The second text replaces the first under the same name, so whatever survives of `a` and
        // `k` comes from the device and not from the file.
        dir.Write(std::string("ini/") + format.file, format.second);
        CoutCapture out;
        device.InitSetting(Json::Value());
        EXPECT_EQ(device.Ai(), (AiRules{{"a", {"40F4F0101001", "A"}},
                                        {"b", {"40F4F0102002", "B2"}},
                                        {"c", {"40F4F0103003", "C3"}}}));
        EXPECT_EQ(device.Alarms(), (AlarmRules{{"k", "40F4F0104001"}, {"m", "40F4F0104002"}}));
        const auto lines = out.Lines();
        // Guards the iterator arithmetic below, which would step before the beginning of a shorter
        // output.
        ASSERT_GE(lines.size(), 4u);
        // With no threshold settings the listing ends the output: one header and three entries.
        // `a` is listed although the second file does not contain it.
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
                  (std::vector<std::string>{"AI 17", "first:a second:40F4F0101001 name:A",
                                            "first:b second:40F4F0102002 name:B2",
                                            "first:c second:40F4F0103003 name:C3"}));
    }
}

TEST(AiListing, WholeOutputOfAnIniFileInKeyOrder) {
    TempWorkDir dir;
    // The keys are written out of order and mix cases to pin down the sorting. It goes by
    // character code, so M comes before the underscore, and the underscore before the lower-case
    // letters. The value "40F4F0101003,A,B" checks that the name keeps its own comma.
    dir.Write("ini/qz_ac_pdu.ini",
              "[AI]\nzeta=40F4F0101004,Z\nalpha=40F4F0101003,A,B\nMid=40F4F0101001,中\n"
              "_x=40F4F0101002\n[ALARM]\nk=40F4F0104001,upper\n");
    SettingsTestDevice device;
    CoutCapture out;
    device.InitSetting(ParseJson(R"({"appSetting": {"b_mode": 1}})"));
    EXPECT_EQ(out.Lines(), (std::vector<std::string>{
                               "InitSetting 17 b_mode_:1",
                               "test ini/yaml:./ini/17.yaml",
                               "test ini/yaml:./ini/17.ini",
                               "test ini/yaml:./ini/qz_ac_pdu.yaml",
                               "test ini/yaml:./ini/qz_ac_pdu.ini",
                               "parse ini/yaml filename:./ini/qz_ac_pdu.ini",
                               "AI 17",
                               "first:Mid second:40F4F0101001 name:中",
                               "first:_x second:40F4F0101002 name:40F4F0101002",
                               "first:alpha second:40F4F0101003 name:A,B",
                               "first:zeta second:40F4F0101004 name:Z",
                           }));
}

// Modes that read no AI still list the map once a file was chosen, entries
// of earlier calls included; without a file there is no listing at all.
TEST(AiListing, PrintedInEveryModeOnceAFileIsChosen) {
    TempWorkDir dir;
    dir.Write("ini/17.ini", "[AI]\nua=40F4F0101001,A\n[ALARM]\nk=40F4F0104001\n");
    SettingsTestDevice device;
    const std::vector<std::string> empty_listing{"AI 17"};
    const std::vector<std::string> listing{"AI 17", "first:ua second:40F4F0101001 name:A"};
    // The order of the steps matters. Mode 2 runs first, while the map is still empty, then mode 1
    // fills it, and the later modes must list the entry although they read no AI themselves. The
    // array holds references, so both listings above must outlive it.
    const struct {
        int mode;
        const std::vector<std::string>& listing;
    } steps[] = {{2, empty_listing}, {1, listing}, {3, listing}, {5, listing}, {2, listing}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mode);
        CoutCapture out;
        device.InitSetting(ModeSettings(step.mode));
        const auto lines = out.Lines();
        const auto start = std::find(lines.begin(), lines.end(), "AI 17");
        ASSERT_NE(start, lines.end());
        // The listing follows the line naming the file directly. Stepping back is valid because
        // InitSetting prints its own line before the listing.
        EXPECT_EQ(start[-1], "parse ini/yaml filename:./ini/17.ini");
        // The listing ends at the first line without the "first:" prefix, because the threshold
        // entry in these settings may cause more output after it.
        const auto end = std::find_if(start + 1, lines.end(), [](const std::string& line) {
            return line.rfind("first:", 0) != 0;
        });
        EXPECT_EQ(std::vector<std::string>(start, end), step.listing);
    }
    // The map still holds ua at this point, so a missing listing can only come from having no file
    // and not from an empty map.
    dir.Remove("ini/17.ini");
    CoutCapture out;
    device.InitSetting(ModeSettings(1));
    const auto lines = out.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AI 17"), 0);
    EXPECT_TRUE(LinesStartingWith(lines, "first:").empty());
}

}  // namespace
