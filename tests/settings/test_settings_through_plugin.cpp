// Settings loaded by the built plug-in, as a controller drives it: the
// device from the loaded library, its diagnostics on standard output and its
// calls into the stand-in host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/streams/cout_redirect.h"
#include "tests/settings/output_lines.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace {

using qz::streams::CoutCapture;
using qz::test::HostedDevice;
using qz::test::LinesStartingWith;
using qz::test::ParseJson;
using qz::test::TempWorkDir;

TEST(SettingsThroughPlugin, IniFileInModeOne) {
    TempWorkDir dir;
    dir.Write("ini/unicom/qz_ac_pdu.ini",
              "[AI]\n"
              "ub=40F4F0101002,B相电压\n"
              "ua = 40F4F0101001,A相电压 ; 巡检\n"
              "[ALARM]\n"
              "mains=40F4F0104001,equal\n");
    // Mode 1 never tries ./ini/mobile, so this file goes unread although it bears the device's own
    // id.
    dir.Write("ini/mobile/17.ini", "[AI]\nother=40F4F0109001,X\n");  // another operator's
    HostedDevice device(17);
    CoutCapture out;
    // The mode is given as the text "1" here and as a number in the other tests; both must be
    // accepted.
    EXPECT_TRUE(device->InitSetting(ParseJson(R"({"appSetting": {"b_mode": "1", "di1": 4}})")));
    // The comparison covers the complete output, so one extra or reordered line fails it. The
    // listing follows key order, not file order: ub stands first in the file but ua is listed
    // first. ALARM entries are stored without being listed.
    EXPECT_EQ(out.Lines(), (std::vector<std::string>{
                               "InitSetting 17 b_mode_:1",
                               "test ini/yaml:./ini/17.yaml",
                               "test ini/yaml:./ini/17.ini",
                               "test ini/yaml:./ini/qz_ac_pdu.yaml",
                               "test ini/yaml:./ini/qz_ac_pdu.ini",
                               "test ini/yaml:./ini/unicom/17.yaml",
                               "test ini/yaml:./ini/unicom/17.ini",
                               "test ini/yaml:./ini/unicom/qz_ac_pdu.yaml",
                               "test ini/yaml:./ini/unicom/qz_ac_pdu.ini",
                               "parse ini/yaml filename:./ini/unicom/qz_ac_pdu.ini",
                               "AI 17",
                               "first:ua second:40F4F0101001 name:A相电压 ; 巡检",
                               "first:ub second:40F4F0101002 name:B相电压",
                           }));
    // The host's own InitSetting runs once on success; the error cases below expect no call at
    // all.
    EXPECT_EQ(device.Calls("InitSetting").size(), 1u);
}

// Mode 3 takes ALARM whole and the mobile form of "thresholdSetting"; the
// first round shows the stored rule with its comparison word.
TEST(SettingsThroughPlugin, YamlFileInModeThree) {
    TempWorkDir dir;
    // This is the fifth name tried in mode 3. The search stops at the first hit, so no line for
    // ./ini/mobile/17.ini may follow.
    dir.Write("ini/mobile/17.yaml",
              "AI:\n"
              "  ua: 40F4F0101001,A相电压\n"
              "ALARM:\n"
              "  mains_off: 40F4F0104001,equal\n");
    // Both tables are keyed by the signal id that the ALARM rule names. Their 2 and 0.5 come back
    // as "level:2 value:0.5" while loading and again in the round's output.
    HostedDevice device(17, ParseJson(R"({"alarmLevels": {"40F4F0104001": 2},
                                          "alarmThresholds": {"40F4F0104001": 0.5}})"));
    CoutCapture out;
    // The outer key must equal the id in the ALARM rule. NMAlarmID, ID and SignalNumber come out
    // joined by semicolons, as 0406001;01;1.
    EXPECT_TRUE(device->InitSetting(ParseJson(R"({"appSetting": {"b_mode": 3}, "thresholdSetting": {
        "40F4F0104001": {"SignalName": "市电停电", "NMAlarmID": "0406001", "ID": "01",
                         "SignalNumber": 1}}})")));
    // Mode 3 stores no AI entry, so the header "AI 17" stands alone although the file has a ua
    // rule.
    EXPECT_EQ(out.Lines(), (std::vector<std::string>{
                               "InitSetting 17 b_mode_:3",
                               "test ini/yaml:./ini/17.yaml",
                               "test ini/yaml:./ini/17.ini",
                               "test ini/yaml:./ini/qz_ac_pdu.yaml",
                               "test ini/yaml:./ini/qz_ac_pdu.ini",
                               "test ini/yaml:./ini/mobile/17.yaml",
                               "parse ini/yaml filename:./ini/mobile/17.yaml",
                               "AI 17",
                               "here 1",
                               "here 2",
                               "here 40F4F0104001",
                               "mobile:40F4F0104001:0406001;01;1; level:2 value:0.5",
                           }));
    EXPECT_EQ(device.Calls("InitSetting").size(), 1u);

    // Dropping the loading output leaves only the lines of the round that follows.
    out.Clear();
    device->process(0, false);
    // The rule key mains_off appears as the data name mains, and the word after the comma in the
    // stored value, equal, as the comparison. The test supplies no reading for mains, hence
    // realvalue:null.
    EXPECT_EQ(LinesStartingWith(out.Lines(), "dataName:"),
              std::vector<std::string>{"dataName:mains alarmId:40F4F0104001 alarmComp:equal "
                                       "level:2 realvalue:null vs 0.5"});
}

// An empty AI value is the text "null" whichever reader release the plug-in
// was built with: the device loads, its ALARM entry stored, and the listing
// shows the entry as ("null", "null").
TEST(SettingsThroughPlugin, YamlEmptyAiValueListedAsNull) {
    TempWorkDir dir;
    dir.Write("ini/17.yaml",
              "ALARM:\n"
              "  mains_off: 40F4F0104001,equal\n"
              "AI:\n"
              "  empty:\n"
              "  b: 'I,d,e'\n");
    HostedDevice device(17);
    CoutCapture out;
    EXPECT_TRUE(device->InitSetting(ParseJson(R"({"appSetting": {"b_mode": 1}})")));
    const auto lines = out.Lines();
    const auto listing = std::find(lines.begin(), lines.end(), "AI 17");
    ASSERT_NE(listing, lines.end());
    EXPECT_EQ(std::vector<std::string>(listing, lines.end()),
              (std::vector<std::string>{"AI 17", "first:b second:I name:d,e",
                                        "first:empty second:null name:null"}));
    EXPECT_EQ(device.Calls("InitSetting").size(), 1u);
}

// Errors reach the host as exceptions; the host's InitSetting does not run,
// and the data id is in the record that the next round publishes.
TEST(SettingsThroughPlugin, ErrorsLeaveInitSettingWithTheDataIdStamped) {
    // The three cases fail at different points: a setting of the wrong type, a YAML document that
    // is a scalar, and an INI file without ALARM. The last one gives no b_mode, and ALARM is still
    // required.
    const struct {
        const char* name;
        const char* file;
        const char* contents;
        const char* settings;
        const char* message;
    } cases[] = {
        {"b_mode_array", "ini/qz_ac_pdu.yaml", "AI: {}\n", R"({"appSetting": {"b_mode": [1]}})",
         "\"b_mode\""},
        {"yaml_scalar", "ini/qz_ac_pdu.yaml", "AI\n", R"({"appSetting": {"b_mode": 2}})",
         "operator[] call on a scalar"},
        {"ini_without_alarm", "ini/qz_ac_pdu.ini", "[AI]\nua=40F4F0101001,A\n", R"({})",
         "No such node (ALARM)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        dir.Write(c.file, c.contents);
        // Four different bytes make a swapped or truncated id visible. In decimal it is 16909060,
        // the number the listing header would carry.
        HostedDevice device(0x01020304);
        CoutCapture out;
        try {
            device->InitSetting(ParseJson(c.settings));
            ADD_FAILURE() << "InitSetting returned";
        } catch (const std::exception& error) {
            EXPECT_NE(std::strstr(error.what(), c.message), nullptr) << error.what();
        }
        EXPECT_TRUE(device.Calls("InitSetting").empty());
        const auto lines = out.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "AI 16909060"), 0);

        // The device must stay usable after the exception: this round publishes the record that
        // the failed call had already stamped.
        device->process(0, false);
        const auto sent = device.Calls("SendSP");
        ASSERT_EQ(sent.size(), 1u);
        // The size is checked first because the copy below reads four bytes from the start of the
        // message.
        ASSERT_EQ(sent[0].bytes.size(), 14u);
        std::uint32_t data_id;
        // The id is copied out in host byte order, since a byte buffer gives no alignment
        // guarantee for a direct 32-bit read.
        std::memcpy(&data_id, sent[0].bytes.data(), sizeof data_id);
        EXPECT_EQ(data_id, 0x01020304u);
    }
}

}  // namespace
