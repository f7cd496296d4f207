// Finding the threshold file: the eight candidate names in order, the first
// that exists wins, and the operator folder follows the mode.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/streams/cout_redirect.h"
#include "tests/settings/settings_device.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"
#include "unidata/threshold_file_discovery.h"

namespace {

using qz::streams::CoutCapture;
using qz::test::LinesStartingWith;
using qz::test::ParseJson;
using qz::test::SettingsTestDevice;
using qz::test::TempWorkDir;

// The candidates for data id 17, device type qz_ac_pdu and the unicom folder.
const std::vector<std::string> kCandidates = {
    "./ini/17.yaml",
    "./ini/17.ini",
    "./ini/qz_ac_pdu.yaml",
    "./ini/qz_ac_pdu.ini",
    "./ini/unicom/17.yaml",
    "./ini/unicom/17.ini",
    "./ini/unicom/qz_ac_pdu.yaml",
    "./ini/unicom/qz_ac_pdu.ini",
};

// The search prints one line for each name it tries, so a search that stops at index i leaves the
// first i + 1 of these lines. TestLines(6), for example, ends with ./ini/unicom/17.ini, which is
// index 5. The index is not checked, so count must not exceed kCandidates.size().
std::vector<std::string> TestLines(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back("test ini/yaml:" + kCandidates[i]);
    return lines;
}

TEST(Discovery, NoCandidateNamesAllEightThenNotFound) {
    TempWorkDir dir;
    dir.MakeDir("ini/telecom");
    dir.Write("ini/telecom/17.yaml", "AI: {}\n");  // another operator's folder
    dir.Write("ini/18.ini", "[AI]\n");             // another device
    CoutCapture out;
    EXPECT_EQ(DiscoverThresholdFile(17, "qz_ac_pdu", "unicom"), "");
    std::vector<std::string> expected = TestLines(8);
    expected.push_back("data_id:17 model:qz_ac_pdu b ini not found");
    // The closing line is printed even when nothing was found, with nothing after the colon.
    expected.push_back("parse ini/yaml filename:");
    EXPECT_EQ(out.Lines(), expected);
}

// Each candidate alone is found after exactly the candidates before it.
TEST(Discovery, EachCandidateAloneIsFoundInItsPlace) {
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
        SCOPED_TRACE(kCandidates[i]);
        // Each pass needs its own directory: a file left from an earlier pass would come first in
        // the order and win.
        TempWorkDir dir;
        // substr(2) drops the leading "./", so "./ini/17.yaml" is written as ini/17.yaml below the
        // work directory. The file is empty because its existence alone decides the search.
        dir.Write(kCandidates[i].substr(2), "");
        CoutCapture out;
        EXPECT_EQ(DiscoverThresholdFile(17, "qz_ac_pdu", "unicom"), kCandidates[i]);
        std::vector<std::string> expected = TestLines(i + 1);
        expected.push_back("parse ini/yaml filename:" + kCandidates[i]);
        EXPECT_EQ(out.Lines(), expected);
    }
}

// One layout of the work directory and the candidate that must win in it. The index chosen fixes
// both the returned name and how many names the log may show.
struct PrecedenceCase {
    const char* name;
    std::vector<std::string> files;  // below the working directory
    std::vector<std::string> directories;
    std::size_t chosen;  // index into kCandidates
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const PrecedenceCase& c, std::ostream* out) { *out << c.name; }

class Precedence : public ::testing::TestWithParam<PrecedenceCase> {};

// The log is compared whole, so a search that returned the right name but went on past it would
// still fail. With chosen at 3, four "test" lines are expected and then the "parse" line.
TEST_P(Precedence, FirstExistingCandidateWinsAndTheSearchStops) {
    const PrecedenceCase& c = GetParam();
    TempWorkDir dir;
    for (const auto& file : c.files) dir.Write(file, "");
    for (const auto& directory : c.directories) dir.MakeDir(directory);
    CoutCapture out;
    EXPECT_EQ(DiscoverThresholdFile(17, "qz_ac_pdu", "unicom"), kCandidates[c.chosen]);
    std::vector<std::string> expected = TestLines(c.chosen + 1);
    expected.push_back("parse ini/yaml filename:" + kCandidates[c.chosen]);
    EXPECT_EQ(out.Lines(), expected);
}

// Most cases place a later candidate beside the winner. In directory_counts_as_existing,
// ini/17.ini is a directory and still beats the regular file at index 2, so the kind of entry does
// not matter. In the last case ini/unicom/sub matches no candidate name, and the search runs on to
// index 7. The case names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Candidates, Precedence,
    ::testing::Values(
        PrecedenceCase{"yaml_before_ini", {"ini/17.yaml", "ini/17.ini"}, {}, 0},
        PrecedenceCase{"data_id_before_device_type", {"ini/qz_ac_pdu.yaml", "ini/17.ini"}, {}, 1},
        PrecedenceCase{"ini_folder_before_operator_folder",
                       {"ini/qz_ac_pdu.ini", "ini/unicom/17.yaml"},
                       {},
                       3},
        PrecedenceCase{"operator_folder_keeps_the_same_order",
                       {"ini/unicom/qz_ac_pdu.yaml", "ini/unicom/17.ini"},
                       {},
                       5},
        PrecedenceCase{"directory_counts_as_existing", {"ini/qz_ac_pdu.yaml"}, {"ini/17.ini"}, 1},
        PrecedenceCase{"empty_operator_directory_is_no_file",
                       {"ini/unicom/qz_ac_pdu.ini"},
                       {"ini/unicom/sub"},
                       7}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero is searched for like any other id. The only file is the sixth candidate, so the log also
// shows the stem 0 in both folders.
TEST(Discovery, DataIdZeroGivesStemZero) {
    TempWorkDir dir;
    dir.Write("ini/unicom/0.ini", "");
    CoutCapture out;
    EXPECT_EQ(DiscoverThresholdFile(0, "qz_ac_pdu", "unicom"), "./ini/unicom/0.ini");
    EXPECT_EQ(out.Lines(), (std::vector<std::string>{
                               "test ini/yaml:./ini/0.yaml",
                               "test ini/yaml:./ini/0.ini",
                               "test ini/yaml:./ini/qz_ac_pdu.yaml",
                               "test ini/yaml:./ini/qz_ac_pdu.ini",
                               "test ini/yaml:./ini/unicom/0.yaml",
                               "test ini/yaml:./ini/unicom/0.ini",
                               "parse ini/yaml filename:./ini/unicom/0.ini",
                           }));
}

// 4294967295 is the largest 32-bit unsigned value; formatted as a signed int it would typically
// come out as -1.
TEST(Discovery, LargestDataIdIsUnsignedDecimal) {
    TempWorkDir dir;
    CoutCapture out;
    DiscoverThresholdFile(4294967295u, "qz_ac_pdu", "unicom");
    const auto lines = out.Lines();
    // Eight names tried, the "not found" line and the "parse" line make ten. The check is an
    // ASSERT because the indexing below needs those lines to exist.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "test ini/yaml:./ini/4294967295.yaml");
    EXPECT_EQ(lines[8], "data_id:4294967295 model:qz_ac_pdu b ini not found");
}

// Through InitSetting: the mode picks the folder of candidates 5 to 8.
struct FolderCase {
    const char* name;
    // Spliced unquoted into the settings text, so it must be valid JSON by itself.
    const char* b_mode;  // JSON
    const char* folder;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class OperatorFolder : public ::testing::TestWithParam<FolderCase> {};

// No threshold file is written, so the search runs through all eight names and the log shows the
// folder used for the last four.
TEST_P(OperatorFolder, ModePicksTheFolder) {
    const FolderCase& c = GetParam();
    TempWorkDir dir;
    SettingsTestDevice device;
    CoutCapture out;
    // For the case mode_2 the text becomes {"appSetting": {"b_mode": 2}}.
    device.InitSetting(ParseJson(std::string(R"({"appSetting": {"b_mode": )") + c.b_mode + "}}"));
    const std::string folder = std::string("./ini/") + c.folder + "/";
    EXPECT_EQ(LinesStartingWith(out.Lines(), "test ini/yaml:"),
              (std::vector<std::string>{
                  "test ini/yaml:./ini/17.yaml",
                  "test ini/yaml:./ini/17.ini",
                  "test ini/yaml:./ini/qz_ac_pdu.yaml",
                  "test ini/yaml:./ini/qz_ac_pdu.ini",
                  "test ini/yaml:" + folder + "17.yaml",
                  "test ini/yaml:" + folder + "17.ini",
                  "test ini/yaml:" + folder + "qz_ac_pdu.yaml",
                  "test ini/yaml:" + folder + "qz_ac_pdu.ini",
              }));
}

// Modes 2 and 3 have folders of their own. Mode 1 and the other values tried here, 5, 0, 4 and -3,
// lead to unicom.
INSTANTIATE_TEST_SUITE_P(
    Modes, OperatorFolder,
    ::testing::Values(FolderCase{"mode_1", "1", "unicom"}, FolderCase{"mode_2", "2", "telecom"},
                      FolderCase{"mode_3", "3", "mobile"}, FolderCase{"mode_5", "5", "unicom"},
                      FolderCase{"mode_0", "0", "unicom"}, FolderCase{"mode_4", "4", "unicom"},
                      FolderCase{"mode_negative", "-3", "unicom"}),
    [](const auto& info) { return std::string(info.param.name); });

// A further InitSetting discovers again: a file added since is found.
TEST(Discovery, EveryInitSettingSearchesAgain) {
    TempWorkDir dir;
    SettingsTestDevice device;
    {
        // The inner scope ends this capture before the next one starts, so the second holds only
        // what the second InitSetting prints.
        CoutCapture out;
        // A null value carries no mode, so the new device stays in mode 1 and the search looks in
        // the unicom folder.
        device.InitSetting(Json::Value());
        EXPECT_EQ(LinesStartingWith(out.Lines(), "parse ini/yaml filename:"),
                  std::vector<std::string>{"parse ini/yaml filename:"});
        EXPECT_TRUE(LinesStartingWith(out.Lines(), "AI ").empty());
    }
    dir.Write("ini/unicom/17.ini", "[AI]\nua=40F4F0101001,voltage\n[ALARM]\nk=40F4F0102001\n");
    CoutCapture out;
    device.InitSetting(Json::Value());
    EXPECT_EQ(LinesStartingWith(out.Lines(), "parse ini/yaml filename:"),
              std::vector<std::string>{"parse ini/yaml filename:./ini/unicom/17.ini"});
    // The [AI] section has a single line, so one entry shows that the file was parsed and not
    // merely found.
    EXPECT_EQ(device.Ai().size(), 1u);
}

}  // namespace
