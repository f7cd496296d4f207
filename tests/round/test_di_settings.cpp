// The DI channel and alarm-level settings, seen through the channels that a
// round reads and the levels that its lines print, and the mapping from the
// level read to the status recorded.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/round/round_fixture.h"

namespace qz::test {
namespace {

// Channels 11, 12, 13 and alarm level 1 on every input: a device whose every
// setting differs from the defaults, for the cases that must leave settings
// as they were.
constexpr const char* kConfigured =
    R"({"appSetting": {"di1": 11, "di1_mode": 1, "di2": 12, "di2_mode": 1,
                       "di3": 13, "di3_mode": 1}})";

// One settings document and what the next round must show for inputs 1 to 3. The modes are the
// alarm levels as the round prints them, so a document value of 2 or -1 is expected as 1.
struct SettingsCase {
    const char* name;
    bool from_configured;  // start from kConfigured instead of the defaults
    const char* settings;
    int channels[3];
    int modes[3];
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

// Text gives its leading whole number: " 8" is 8, "+9" is 9, "9.5" is 9, and "0x1" stops at the x
// and is 0. Text that starts with a letter gives 0, and so does a boolean, even true. Null and
// absent keys keep the old setting, and key names are case-sensitive. Rows that expect a setting
// to be kept, or to become 0, start from kConfigured, because from the defaults a kept mode and a
// mode set to 0 would look the same.
const SettingsCase kSettingsCases[] = {
    {"defaults", false, "{}", {1, 2, 3}, {0, 0, 0}},
    {"numbers", false,
     R"({"appSetting": {"di1": 7, "di1_mode": 2, "di2": 8, "di2_mode": -1, "di3": 9,
                        "di3_mode": 1}})",
     {7, 8, 9}, {1, 1, 1}},
    {"numbers_zero", true,
     R"({"appSetting": {"di1": 0, "di1_mode": 0, "di2": -4, "di2_mode": 0.0, "di3": 40,
                        "di3_mode": 0}})",
     {0, -4, 40}, {0, 0, 0}},
    {"numeric_text", false,
     R"({"appSetting": {"di1": "7", "di1_mode": "2", "di2": " 8", "di2_mode": "-1",
                        "di3": "+9", "di3_mode": "1"}})",
     {7, 8, 9}, {1, 1, 1}},
    {"numeric_text_zero", true,
     R"({"appSetting": {"di1_mode": "0", "di2_mode": "", "di3_mode": "00"}})",
     {11, 12, 13}, {0, 0, 0}},
    {"text_with_trailing_letters", false,
     R"({"appSetting": {"di1": "7abc", "di1_mode": "1x", "di2": "8 volts", "di2_mode": "3rd",
                        "di3": "9.5", "di3_mode": "0x1"}})",
     {7, 8, 9}, {1, 1, 0}},
    {"letters_only", true,
     R"({"appSetting": {"di1": "abc", "di1_mode": "on", "di2": "x7", "di2_mode": "yes",
                        "di3": "", "di3_mode": "one"}})",
     {0, 0, 0}, {0, 0, 0}},
    {"booleans", true,
     R"({"appSetting": {"di1": true, "di1_mode": true, "di2": false, "di2_mode": false,
                        "di3": true, "di3_mode": true}})",
     {0, 0, 0}, {0, 0, 0}},
    {"null_keeps_each_member", true,
     R"({"appSetting": {"di1": null, "di1_mode": null, "di2": null, "di2_mode": null,
                        "di3": null, "di3_mode": null}})",
     {11, 12, 13}, {1, 1, 1}},
    {"absent_keys_keep_their_members", true,
     R"({"appSetting": {"di2": 5, "b_mode": 1, "di": 9, "DI1": 9, "di1_Mode": 0}})",
     {11, 5, 13}, {1, 1, 1}},
    {"app_setting_missing", true, R"({"di1": 5, "di1_mode": 0})", {11, 12, 13}, {1, 1, 1}},
    {"app_setting_null", true, R"({"appSetting": null})", {11, 12, 13}, {1, 1, 1}},
    {"app_setting_text", true, R"({"appSetting": "di1"})", {11, 12, 13}, {1, 1, 1}},
    {"app_setting_array", true, R"({"appSetting": [{"di1": 5}]})", {11, 12, 13}, {1, 1, 1}},
    {"settings_not_an_object", true, R"([1, 2])", {11, 12, 13}, {1, 1, 1}},
};

class DiSettings : public RoundTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(DiSettings, SetChannelsAndAlarmLevels) {
    const SettingsCase& c = GetParam();
    if (c.from_configured) {
        ASSERT_TRUE(device_->InitSetting(ParseJson(kConfigured)));
    }
    // Forgets the call made for kConfigured, so that the count of one below belongs to the
    // settings under test.
    device_.Clear();

    // Settings that change nothing, such as an array or a missing appSetting, are still accepted
    // with true.
    EXPECT_TRUE(device_->InitSetting(ParseJson(c.settings)));
    EXPECT_EQ(device_.Calls("InitSetting").size(), 1u) << "the host's own settings handling";

    Round();  // every channel reads level 0
    const auto reads = device_.Calls("ReadDi");
    // Must stop the test here on a wrong count, since the loop indexes reads[0] to reads[2].
    ASSERT_EQ(reads.size(), 3u);
    std::vector<std::string> expected_lines;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reads[i].args, std::vector<std::string>{std::to_string(c.channels[i])});
        // With level 0 on the input, the status is 0 only when the alarm level is 0 too. For the
        // row "numbers", input 1 gives "di1_:7 read_value:0 mode:1 value:1".
        const int status = c.modes[i] == 0 ? 0 : 1;
        expected_lines.push_back("QZ_AC_PDU::process di" + std::to_string(i + 1) +
                                 "_:" + std::to_string(c.channels[i]) + " read_value:0 mode:" +
                                 std::to_string(c.modes[i]) + " value:" + std::to_string(status));
    }
    std::vector<std::string> lines = out_.Lines();
    // The round prints more after its three input lines, and those are cut off here. Had it
    // printed fewer, resize would add empty strings and the comparison would fail without an
    // access past the end.
    lines.resize(3);
    EXPECT_EQ(lines, expected_lines);
}

// The name field becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DiSettings, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LevelCase {
    const char* name;
    int mode;
    int level;          // what the host's ReadDi returns
    unsigned read;      // the level as the device keeps it: its low 8 bits
    // Expected in the printed line, in the value query and in the record. std::to_string promotes
    // it to int, so it prints as digits.
    unsigned char status;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

// The mode is the alarm level, compared with the low byte of what was read. 257 is 0x101, whose
// low byte 1 matches mode 1 and gives status 0, while -1 becomes 255 and is normal in mode 0.
const LevelCase kLevelCases[] = {
    {"mode1_level1_alarm", 1, 1, 1, 0},
    {"mode1_level0_normal", 1, 0, 0, 1},
    {"mode1_level2_normal", 1, 2, 2, 1},
    {"mode1_level257_is_1", 1, 257, 1, 0},
    {"mode0_level0_alarm", 0, 0, 0, 0},
    {"mode0_level1_normal", 0, 1, 1, 1},
    {"mode0_level2_normal", 0, 2, 2, 1},
    {"mode0_level255_normal", 0, 255, 255, 1},
    {"mode0_level256_is_0", 0, 256, 0, 0},
    {"mode0_level_minus1_is_255", 0, -1, 255, 1},
};

class LevelToStatus : public RoundTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelToStatus, StatusIsZeroExactlyAtTheAlarmLevel) {
    const LevelCase& c = GetParam();
    const std::string mode = std::to_string(c.mode);
    // All three inputs get the same mode, and below the same level, so one row proves the rule for
    // each of them.
    ASSERT_TRUE(Configure(R"({"di1_mode": )" + mode + R"(, "di2_mode": )" + mode +
                          R"(, "di3_mode": )" + mode + "}"));
    SetLevels(c.level, c.level, c.level);
    Round();

    const std::vector<std::string> lines = out_.Lines();
    ASSERT_GE(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string input = std::to_string(i + 1);
        // No channel is set here, so each input is expected on the channel of its own number, and
        // the number appears twice in the line.
        EXPECT_EQ(lines[i], "QZ_AC_PDU::process di" + input + "_:" + input +
                                " read_value:" + std::to_string(c.read) + " mode:" + mode +
                                " value:" + std::to_string(c.status));
        EXPECT_EQ(Value("value" + input), std::to_string(c.status));
    }
    const auto published = device_.Calls("SendSP");
    ASSERT_EQ(published.size(), 1u);
    // Compares the whole record, so the data id and the time stamp are checked along with the
    // three statuses.
    EXPECT_EQ(published[0].bytes,
              RecordOf(kDataId, c.status, c.status, c.status, StampOf(kRoundTime)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelToStatus, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::test
