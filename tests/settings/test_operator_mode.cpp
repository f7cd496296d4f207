// The operator mode from "appSetting"/"b_mode": read as text with atoi,
// kept when absent, and an array or object ending InitSetting at once.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <json/value.h>

#include "host/streams/cout_redirect.h"
#include "tests/settings/settings_device.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace {

using qz::streams::CoutCapture;
using qz::test::LinesStartingWith;
using qz::test::ParseJson;
using qz::test::SettingsTestDevice;
using qz::test::TempWorkDir;

// It differs from a new device's mode 1 and from the modes the reading cases expect (3, 0, -2 and
// 2), so a kept mode cannot be mistaken for a reset or a freshly read one.
constexpr int kEarlierMode = 5;  // what a case that reads no mode must keep

struct ModeCase {
    const char* name;
    const char* settings;  // JSON
    int mode;
    bool read;  // whether the "InitSetting " line is printed
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class OperatorMode : public ::testing::TestWithParam<ModeCase> {};

// Whether or not a mode is read, InitSetting returns true and the host's own InitSetting runs
// once.
TEST_P(OperatorMode, ReadAsTextWithAtoi) {
    const ModeCase& c = GetParam();
    TempWorkDir dir;
    SettingsTestDevice device;
    // Must come before InitSetting, which overwrites it only when the settings supply a mode.
    device.SetMode(kEarlierMode);
    CoutCapture out;
    EXPECT_TRUE(device.InitSetting(ParseJson(c.settings)));
    EXPECT_EQ(device.Mode(), c.mode);
    const std::vector<std::string> lines = out.Lines();
    if (c.read) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "InitSetting 17 b_mode_:" + std::to_string(c.mode));
    }
    // The count catches a line printed twice, and a line printed when no mode was read.
    EXPECT_EQ(LinesStartingWith(lines, "InitSetting ").size(), c.read ? 1u : 0u);
    EXPECT_EQ(device.HostInitSettingCalls(), 1u);
}

// atoi skips leading spaces, takes a sign and stops at the first character that is no digit: "3x"
// gives 3, " -2" gives -2, and "x3" or empty text gives 0. A boolean becomes the text "true" or
// "false" and so also gives 0, while 2.9 is cut to 2. Null counts as absent, and a b_mode inside
// an array is not looked for.
INSTANTIATE_TEST_SUITE_P(
    Values, OperatorMode,
    ::testing::Values(
        ModeCase{"number", R"({"appSetting": {"b_mode": 3}})", 3, true},
        ModeCase{"numeric_text", R"({"appSetting": {"b_mode": "3"}})", 3, true},
        ModeCase{"digits_then_letter", R"({"appSetting": {"b_mode": "3x"}})", 3, true},
        ModeCase{"letter_then_digits", R"({"appSetting": {"b_mode": "x3"}})", 0, true},
        ModeCase{"space_and_sign", R"({"appSetting": {"b_mode": " -2"}})", -2, true},
        ModeCase{"real_number", R"({"appSetting": {"b_mode": 2.9}})", 2, true},
        ModeCase{"empty_text", R"({"appSetting": {"b_mode": ""}})", 0, true},
        ModeCase{"boolean_true", R"({"appSetting": {"b_mode": true}})", 0, true},
        ModeCase{"boolean_false", R"({"appSetting": {"b_mode": false}})", 0, true},
        ModeCase{"null", R"({"appSetting": {"b_mode": null}})", kEarlierMode, false},
        ModeCase{"missing", R"({"appSetting": {"di1": 4}})", kEarlierMode, false},
        ModeCase{"no_app_setting", R"({"thresholdSetting": {}})", kEarlierMode, false},
        ModeCase{"app_setting_null", R"({"appSetting": null})", kEarlierMode, false},
        ModeCase{"app_setting_text", R"({"appSetting": "b_mode"})", kEarlierMode, false},
        ModeCase{"app_setting_array", R"({"appSetting": [{"b_mode": 3}]})", kEarlierMode, false},
        ModeCase{"settings_not_an_object", R"([{"appSetting": {"b_mode": 3}}])", kEarlierMode,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OperatorModeLifetime, NewDeviceHasModeOneAndASecondCallKeepsTheFirstMode) {
    TempWorkDir dir;
    SettingsTestDevice device;
    EXPECT_EQ(device.Mode(), 1);
    device.InitSetting(ParseJson(R"({"appSetting": {"b_mode": "3"}})"));
    CoutCapture out;
    device.InitSetting(ParseJson(R"({"appSetting": {"di1": 2}})"));
    EXPECT_EQ(device.Mode(), 3);
    const auto lines = out.Lines();
    EXPECT_TRUE(LinesStartingWith(lines, "InitSetting ").empty());
    // The kept mode 3 also steers the second search, which looks in the mobile folder although
    // this call's settings name no mode.
    EXPECT_EQ(LinesStartingWith(lines, "test ini/yaml:./ini/mobile/17.yaml").size(), 1u);
    EXPECT_EQ(LinesStartingWith(lines, "here 1").size(), 1u);
}

// A mode that no text can be taken from ends InitSetting before discovery
// and before the host's InitSetting; the data id is in the record by then.
TEST(OperatorModeLifetime, ArrayOrObjectEndsInitSettingBeforeDiscovery) {
    // Both are valid JSON, but jsoncpp cannot turn an array or an object into a string and throws
    // Json::LogicError.
    for (const char* value : {"[3]", R"({"mode": 3})"}) {
        SCOPED_TRACE(value);
        TempWorkDir dir;
        // 16909060 is 0x01020304 in decimal, so this file is the second candidate for the device
        // below. If discovery ran, its rule would show up in Ai().
        dir.Write("ini/16909060.ini", "[AI]\nua=40F4F0101001,voltage\n[ALARM]\nk=40F4F0102001\n");
        // The four bytes differ, so a swapped byte order would show in RecordDataId().
        SettingsTestDevice device(0x01020304);
        CoutCapture out;
        try {
            device.InitSetting(
                ParseJson(std::string(R"({"appSetting": {"b_mode": )") + value + "}}"));
            ADD_FAILURE() << "InitSetting returned";
        } catch (const Json::LogicError& error) {
            EXPECT_NE(std::strstr(error.what(), "\"b_mode\""), nullptr) << error.what();
        }
        // Empty output means that neither the mode line nor a "test ini/yaml:" line was printed
        // before the exception.
        EXPECT_EQ(out.Text(), "");
        EXPECT_EQ(device.Mode(), 1);
        EXPECT_TRUE(device.Ai().empty());
        EXPECT_EQ(device.HostInitSettingCalls(), 0u);
        EXPECT_EQ(device.RecordDataId(), 0x01020304u);
    }
}

}  // namespace
