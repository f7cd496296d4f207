// "thresholdSetting": the mobile form of mode 3 (signal names, descriptions
// and its log lines) and the four-band form of mode 5.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <json/value.h>

#include "host/streams/cout_redirect.h"
#include "tests/settings/settings_device.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"
#include "unidata/band_threshold_settings.h"

namespace {

using qz::streams::CoutCapture;
using qz::test::Band;
using qz::test::LinesStartingWith;
using qz::test::ParseJson;
using qz::test::SettingsTestDevice;
using qz::test::TempWorkDir;

// The lines from "here 1" on: what the mobile form printed.
std::vector<std::string> MobileLines(const CoutCapture& out) {
    // If "here 1" was never printed, find returns the end iterator and the result is an empty
    // vector, so the caller's comparison fails with a readable difference.
    const auto lines = out.Lines();
    return {std::find(lines.begin(), lines.end(), "here 1"), lines.end()};
}

// Runs InitSetting and expects it to end with an error naming `member`.
template <typename Device>
void ExpectErrorNaming(Device& device, const Json::Value& settings, const char* member) {
    // Only Json::LogicError is caught; an exception of another type leaves the helper and
    // GoogleTest reports it as a failure of the running test. A normal return is recorded by
    // ADD_FAILURE, which does not stop the caller, so the checks after the call still run.
    try {
        device.InitSetting(settings);
        ADD_FAILURE() << "InitSetting returned";
    } catch (const Json::LogicError& error) {
        // Callers pass the member with its quotes. Without them, a search for ID would also
        // succeed on a text that names NMAlarmID.
        EXPECT_NE(std::strstr(error.what(), member), nullptr) << error.what();
    }
}

// Only A1 and A2 are known to the host here, so the other ids in the test show what an unknown id
// gets. A1 and A2 differ in level and threshold, so mixing them up would show.
const char* const kHostTables = R"({
    "alarmLevels": {"A1": 2, "A2": 1},
    "alarmThresholds": {"A1": 1234567, "A2": 0.1}})";

// ---------------------------------------------------------------------------
// Mobile form.

TEST(MobileForm, LogsEachIdAndStoresNamesAndDescriptions) {
    TempWorkDir dir;
    SettingsTestDevice device(17, ParseJson(kHostTables));
    CoutCapture out;
    // The members stand in reverse order on purpose: jsoncpp keeps object members sorted by name,
    // so the log has to run from A0 to C3. Between them the entries cover a null, an absent
    // member, an empty object, a value that is no object, and texts given as number, real or
    // boolean.
    EXPECT_TRUE(device.InitSetting(ParseJson(R"({
        "appSetting": {"b_mode": 3},
        "thresholdSetting": {
            "C3": 5,
            "B2": {},
            "A2": {"SignalName": true, "NMAlarmID": 1.5, "ID": "x", "SignalNumber": false},
            "A1": {"SignalName": "市电电压", "NMAlarmID": "0406001", "ID": 17, "SignalNumber": "3"},
            "A0": {"NMAlarmID": 7, "ID": null, "SignalName": null}}})")));
    // The text after the id is NMAlarmID, ID and SignalNumber, each closed by a semicolon, so a
    // missing one leaves an empty place: A0 has only NMAlarmID 7 and gives "7;;;". A null counts
    // as missing, as A0's ID shows, while a missing SignalName has no line of its own. The
    // threshold has six significant digits, the stream default, which turns 1234567 into
    // 1.23457e+06. The number 17 opening the "is missing" lines is the one given to the device,
    // not A1's ID.
    EXPECT_EQ(MobileLines(out), (std::vector<std::string>{
                                    "here 1",
                                    "here 2",
                                    "here A0",
                                    "17 ID is missing",
                                    "17 SignalNumber is missing",
                                    "mobile:A0:7;;; level:0 value:0",
                                    "here A1",
                                    "mobile:A1:0406001;17;3; level:2 value:1.23457e+06",
                                    "here A2",
                                    "mobile:A2:1.5;x;false; level:1 value:0.1",
                                    "here B2",
                                    "17 NMAlarmID is missing",
                                    "17 ID is missing",
                                    "17 SignalNumber is missing",
                                    "mobile:B2:;;; level:0 value:0",
                                    "here C3",
                                }));
    // A name is stored only where SignalName has a value: A0's null and B2's absent member leave
    // no entry, and the boolean becomes the text "true".
    EXPECT_EQ(device.AlarmNames(), (AlarmTexts{{"A1", "市电电压"}, {"A2", "true"}}));
    // Unlike the names, a description is stored for every member that is an object, even for B2,
    // which gives no parts at all. C3 is a number and gets none.
    EXPECT_EQ(device.AlarmDescriptions(),
              (AlarmTexts{
                  {"A0", "7;;;"}, {"A1", "0406001;17;3;"}, {"A2", "1.5;x;false;"}, {"B2", ";;;"}}));
    // Ids the host lacked gain entries of 0; a member that is no object does not.
    EXPECT_EQ(qz::host::AlarmLevels(device),
              (std::map<std::string, int>{{"A0", 0}, {"A1", 2}, {"A2", 1}, {"B2", 0}}));
    // The comparison is exact. 1234567 fits a float without rounding, and 0.1 has to be narrowed
    // to the same float as the literal 0.1f.
    EXPECT_EQ(qz::host::AlarmThresholds(device),
              (std::map<std::string, float>{
                  {"A0", 0.0f}, {"A1", 1234567.0f}, {"A2", 0.1f}, {"B2", 0.0f}}));
    EXPECT_EQ(device.HostInitSettingCalls(), 1u);
}

// "here 2" tells the shapes apart: a null is treated like an absent member and stops after "here
// 1", whereas an empty object or a plain text gets past that point and then has no members to walk
// through.
TEST(MobileForm, ShapesWithoutMembersLogOnlyTheFrame) {
    const struct {
        const char* settings;
        std::vector<std::string> lines;
    } cases[] = {
        {R"({"appSetting": {"b_mode": 3}})", {"here 1"}},
        {R"({"appSetting": {"b_mode": 3}, "thresholdSetting": null})", {"here 1"}},
        {R"({"appSetting": {"b_mode": 3}, "thresholdSetting": {}})", {"here 1", "here 2"}},
        {R"({"appSetting": {"b_mode": 3}, "thresholdSetting": "A1"})", {"here 1", "here 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        TempWorkDir dir;
        SettingsTestDevice device;
        CoutCapture out;
        EXPECT_TRUE(device.InitSetting(ParseJson(c.settings)));
        EXPECT_EQ(MobileLines(out), c.lines);
        EXPECT_TRUE(device.AlarmDescriptions().empty());
        // Having nothing to load is no error, so the host's own InitSetting still has to run once.
        EXPECT_EQ(device.HostInitSettingCalls(), 1u);
    }
}

// The second settings carry no "appSetting", so this also relies on the device keeping mode 3 from
// the first call.
TEST(MobileForm, SecondCallKeepsEarlierIdsAndOverwritesGivenOnes) {
    TempWorkDir dir;
    SettingsTestDevice device;
    device.InitSetting(ParseJson(R"({"appSetting": {"b_mode": 3}, "thresholdSetting": {
        "A1": {"SignalName": "one", "NMAlarmID": "n1", "ID": "i1", "SignalNumber": "s1"},
        "A2": {"SignalName": "two", "NMAlarmID": "n2", "ID": "i2", "SignalNumber": "s2"}}})"));
    device.InitSetting(ParseJson(R"({"thresholdSetting": {
        "A2": {"NMAlarmID": "m2", "ID": "j2", "SignalNumber": "t2"},
        "A3": {"SignalName": "three"}}})"));
    // A2 comes without a SignalName the second time and keeps "two", because a missing name writes
    // nothing.
    EXPECT_EQ(device.AlarmNames(), (AlarmTexts{{"A1", "one"}, {"A2", "two"}, {"A3", "three"}}));
    // A description is replaced as a whole, never merged part by part: A2 goes from "n2;i2;s2;" to
    // "m2;j2;t2;", and A3, which gives no parts, gets ";;;".
    EXPECT_EQ(device.AlarmDescriptions(),
              (AlarmTexts{{"A1", "n1;i1;s1;"}, {"A2", "m2;j2;t2;"}, {"A3", ";;;"}}));
}

// Members that have no text end InitSetting with an error naming them,
// before the host's InitSetting.
TEST(MobileForm, ArrayOrObjectWhereTextIsExpectedEndsInitSetting) {
    // The first case is the outer value itself: an array is refused, although a plain text in the
    // same place is accepted as having no members. In the last case SignalName is usable, so the
    // error has to come from ID.
    const struct {
        const char* threshold_setting;
        const char* named;
    } cases[] = {
        {R"([{"SignalName": "one"}])", "\"thresholdSetting\""},
        {R"({"A1": {"SignalName": ["one"]}})", "\"SignalName\""},
        {R"({"A1": {"SignalName": "one", "ID": {"x": 1}}})", "\"ID\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold_setting);
        TempWorkDir dir;
        SettingsTestDevice device;
        ExpectErrorNaming(device,
                          ParseJson(std::string(R"({"appSetting": {"b_mode": 3},
                                                    "thresholdSetting": )") +
                                    c.threshold_setting + "}"),
                          c.named);
        // The count of 0 fixes the order of the work: the thresholds are read before the host's
        // InitSetting is called, so an error here means that the host never saw the settings.
        EXPECT_EQ(device.HostInitSettingCalls(), 0u);
    }
}

// Modes other than 3 and 5 read no "thresholdSetting" and touch none of its
// tables.
TEST(ThresholdSettingPhase, OtherModesLeaveEveryTableAlone) {
    for (int mode : {1, 2, 0}) {
        SCOPED_TRACE(mode);
        TempWorkDir dir;
        SettingsTestDevice device;
        // The tables are filled beforehand so that clearing them would be noticed as well as
        // writing to them. The band entry is in alarm, a state that a rebuild would reset.
        device.AlarmNames()["A1"] = "earlier";
        device.AlarmDescriptions()["A1"] = "d;e;f;";
        device.Bands(Band::kUp)["ua"] = BandEntry("40F4F0101001", 1.0f, 2.0f, true, 3);
        // The entry would be usable by both forms, so running either one by mistake changes
        // something. The mobile form would rename A1 to "ua", and the four-band form would replace
        // the seeded values 1 and 2 by 5 and 4.
        Json::Value settings = ParseJson(R"({"thresholdSetting": {
            "A1": {"SignalName": "ua", "ID": "40F4F0109", "NMAlarmID": "n",
                   "UpValue": 5, "UpReconverValue": 4, "UpAlarmLevel": 1}}})");
        settings["appSetting"]["b_mode"] = mode;
        CoutCapture out;
        EXPECT_TRUE(device.InitSetting(settings));
        EXPECT_TRUE(LinesStartingWith(out.Lines(), "here").empty());
        EXPECT_TRUE(LinesStartingWith(out.Lines(), "mobile:").empty());
        EXPECT_EQ(device.AlarmNames(), (AlarmTexts{{"A1", "earlier"}}));
        EXPECT_EQ(device.AlarmDescriptions(), (AlarmTexts{{"A1", "d;e;f;"}}));
        EXPECT_EQ(device.Bands(Band::kUp),
                  (BandMap{{"ua", BandEntry("40F4F0101001", 1.0f, 2.0f, true, 3)}}));
        // The mobile form adds a level of 0 for ids the host lacks, so an empty table is further
        // evidence that it did not run.
        EXPECT_TRUE(qz::host::AlarmLevels(device).empty());
    }
}

// ---------------------------------------------------------------------------
// Four-band form.

Json::Value Entries(const std::string& members) {
    // The argument is pasted in as JSON text, so it has to be a complete value with its own
    // braces. No mode is set; tests that go through a device add "appSetting" themselves.
    return ParseJson(R"({"thresholdSetting": )" + members + "}");
}

struct BandValueCase {
    // It also becomes part of the test's name, so it has to be unique and made of letters, digits
    // and underscores only.
    const char* name;
    const char* members;  // the up band's members of one entry
    // When this is false the band must be absent, and the three numbers below are not looked at.
    bool loaded;
    float threshold;
    float recovery;
    int level;
};

// GoogleTest finds this through the argument's type. Without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const BandValueCase& c, std::ostream* out) { *out << c.name; }

class UpBandValues : public ::testing::TestWithParam<BandValueCase> {};

TEST_P(UpBandValues, TextsAreConvertedWithAtofAndAtoi) {
    const BandValueCase& c = GetParam();
    // The loader is called directly, without a device, so only the conversion is under test. ID
    // and SignalName are the same in every case, which leaves the band's members as the only
    // variable.
    const BandTables tables = LoadBandThresholdSettings(Entries(
        std::string(R"({"e": {"ID": "40F4F0101", "SignalName": "ua", )") + c.members + "}}"));
    if (!c.loaded) {
        EXPECT_TRUE(tables.up.empty());
        return;
    }
    // The band's ID is the entry's ID with "001" appended, and a freshly loaded band is out of
    // alarm.
    EXPECT_EQ(
        tables.up,
        (BandMap{{"ua", BandEntry("40F4F0101001", c.threshold, c.recovery, false, c.level)}}));
}

// Values are turned into text first and then read up to the first character that does not fit:
// "250V" gives 250, " 1e2" gives 100, and a level of "2.9" or -1.5 is cut to 2 or -1. Text without
// a leading number, such as "high" or "-", still loads the band, as 0. A missing member, a null or
// an empty text drops the band instead.
INSTANTIATE_TEST_SUITE_P(
    Members, UpBandValues,
    ::testing::Values(
        BandValueCase{"numbers", R"("UpValue": 250, "UpReconverValue": 240.5, "UpAlarmLevel": 2)",
                      true, 250.0f, 240.5f, 2},
        BandValueCase{"numeric_texts",
                      R"("UpValue": "250", "UpReconverValue": " 1e2", "UpAlarmLevel": "3")", true,
                      250.0f, 100.0f, 3},
        BandValueCase{"numbers_with_units",
                      R"("UpValue": "250V", "UpReconverValue": "240V", "UpAlarmLevel": "2.9")",
                      true, 250.0f, 240.0f, 2},
        BandValueCase{"texts_without_numbers",
                      R"("UpValue": "high", "UpReconverValue": "-", "UpAlarmLevel": true)", true,
                      0.0f, 0.0f, 0},
        BandValueCase{"negative_and_real_level",
                      R"("UpValue": -48.25, "UpReconverValue": "-47", "UpAlarmLevel": -1.5)", true,
                      -48.25f, -47.0f, -1},
        BandValueCase{"level_missing", R"("UpValue": 250, "UpReconverValue": 240)", false, 0, 0, 0},
        BandValueCase{"recovery_null",
                      R"("UpValue": 250, "UpReconverValue": null, "UpAlarmLevel": 1)", false, 0, 0,
                      0},
        BandValueCase{"value_empty_text",
                      R"("UpValue": "", "UpReconverValue": 240, "UpAlarmLevel": 1)", false, 0, 0,
                      0}),
    [](const auto& info) { return std::string(info.param.name); });

// All thresholds, recoveries and levels differ from each other, so a value that lands in the wrong
// band or field is seen. The upper bands recover below their threshold and the lower ones above
// it.
constexpr const char* kFourBands = R"({
    "e": {"ID": "40F4F0101", "SignalName": "ua",
          "UpValue": 250, "UpReconverValue": 245, "UpAlarmLevel": 1,
          "Up2Value": 260, "Up2ReconverValue": 255, "Up2AlarmLevel": 2,
          "LowValue": 190, "LowReconverValue": 195, "LowAlarmLevel": 3,
          "Low2Value": 180, "Low2ReconverValue": 185, "Low2AlarmLevel": 4}})";

// The maps are keyed by SignalName, not by the member name "e". The suffix is fixed per band: 001
// for up, 002 for up2, 003 for low and 004 for low2.
TEST(FourBandForm, EntryWithAllBandsFillsEveryMapWithItsSuffix) {
    const BandTables tables = LoadBandThresholdSettings(Entries(kFourBands));
    EXPECT_EQ(tables.up, (BandMap{{"ua", BandEntry("40F4F0101001", 250.0f, 245.0f, false, 1)}}));
    EXPECT_EQ(tables.up2, (BandMap{{"ua", BandEntry("40F4F0101002", 260.0f, 255.0f, false, 2)}}));
    EXPECT_EQ(tables.low, (BandMap{{"ua", BandEntry("40F4F0101003", 190.0f, 195.0f, false, 3)}}));
    EXPECT_EQ(tables.low2, (BandMap{{"ua", BandEntry("40F4F0101004", 180.0f, 185.0f, false, 4)}}));
}

TEST(FourBandForm, BandWithoutItsLevelIsLeftOutAndTheOthersLoad) {
    // The up band has its value and recovery but no level, which is enough to drop it. The low2
    // band keeps suffix 004 although it is the only one loaded, so suffixes are not handed out by
    // counting.
    const BandTables tables = LoadBandThresholdSettings(Entries(R"({
        "e": {"ID": "40F4F0101", "SignalName": "ua",
              "UpValue": 250, "UpReconverValue": 245,
              "Low2Value": 180, "Low2ReconverValue": 185, "Low2AlarmLevel": 4}})"));
    EXPECT_TRUE(tables.up.empty());
    EXPECT_TRUE(tables.up2.empty());
    EXPECT_TRUE(tables.low.empty());
    EXPECT_EQ(tables.low2, (BandMap{{"ua", BandEntry("40F4F0101004", 180.0f, 185.0f, false, 4)}}));
}

// Per band, the entry whose member name sorts later wins; a band that only
// the other entry defines keeps its values.
TEST(FourBandForm, TwoEntriesOfOneSignalMergePerBand) {
    // "b" is written first but sorts after "a", so "a" is loaded first and "b" then overwrites its
    // up band, 250 becoming 260. The ID moves along with the values: up ends with 40F4F0102001,
    // while low, given only by "a", stays at 40F4F0101003.
    const BandTables tables = LoadBandThresholdSettings(Entries(R"({
        "b": {"ID": "40F4F0102", "SignalName": "ua",
              "UpValue": 260, "UpReconverValue": 250, "UpAlarmLevel": 2,
              "Up2Value": 280, "Up2ReconverValue": 270, "Up2AlarmLevel": 2},
        "a": {"ID": "40F4F0101", "SignalName": "ua",
              "UpValue": 250, "UpReconverValue": 240, "UpAlarmLevel": 1,
              "LowValue": 190, "LowReconverValue": 195, "LowAlarmLevel": 1}})"));
    EXPECT_EQ(tables.up, (BandMap{{"ua", BandEntry("40F4F0102001", 260.0f, 250.0f, false, 2)}}));
    EXPECT_EQ(tables.up2, (BandMap{{"ua", BandEntry("40F4F0102002", 280.0f, 270.0f, false, 2)}}));
    EXPECT_EQ(tables.low, (BandMap{{"ua", BandEntry("40F4F0101003", 190.0f, 195.0f, false, 1)}}));
    EXPECT_TRUE(tables.low2.empty());
}

TEST(FourBandForm, MembersThatAreNoUsableEntryArePassedOver) {
    // The band is complete in each object below, so only a missing, null or empty ID or SignalName
    // can be the reason for leaving an entry out.
    const char* const band = R"("UpValue": 1, "UpReconverValue": 1, "UpAlarmLevel": 1)";
    // Members that are no objects are skipped without an error, even an array that holds something
    // like an entry. The one good entry sorts last, which shows that loading goes on after the
    // others.
    const std::string members =
        std::string(R"({"number": 5, "text": "ua", "list": [{"ID": "X", "SignalName": "ua"}],)") +
        R"("no_id": {"SignalName": "ub", )" + band + "}," +
        R"("empty_id": {"ID": "", "SignalName": "uc", )" + band + "}," +
        R"("null_name": {"ID": "40F4F0103", "SignalName": null, )" + band + "}," +
        R"("empty_name": {"ID": "40F4F0104", "SignalName": "", )" + band + "}," +
        R"("ok": {"ID": "40F4F0105", "SignalName": "ue", )" + band + "}}";
    const BandTables tables = LoadBandThresholdSettings(Entries(members));
    EXPECT_EQ(tables.up, (BandMap{{"ue", BandEntry("40F4F0105001", 1.0f, 1.0f, false, 1)}}));
}

TEST(FourBandForm, ThresholdSettingOfAnotherShapeGivesEmptyTables) {
    // An array gives empty tables here, whereas the mobile form ends with an error for it. The
    // entry inside the array is complete, so the outer shape alone decides.
    for (const char* settings :
         {R"({})", R"({"thresholdSetting": null})", R"({"thresholdSetting": "x"})",
          R"({"thresholdSetting": [{"ID": "40F4F0101", "SignalName": "ua", "UpValue": 1,
                                    "UpReconverValue": 1, "UpAlarmLevel": 1}]})"}) {
        SCOPED_TRACE(settings);
        const BandTables tables = LoadBandThresholdSettings(ParseJson(settings));
        EXPECT_TRUE(tables.up.empty() && tables.up2.empty() && tables.low.empty() &&
                    tables.low2.empty());
    }
}

TEST(FourBandForm, ArrayOrObjectWhereTextIsExpectedEndsInitSetting) {
    // Scalars are converted, but an array or object has no text form and raises an error instead
    // of dropping the band. The last two entries have no band members at all, so ID and SignalName
    // are read as text regardless of the bands.
    const struct {
        const char* entry;
        const char* named;
    } cases[] = {
        {R"({"ID": "40F4F0101", "SignalName": "ua",
             "UpValue": [250], "UpReconverValue": 1, "UpAlarmLevel": 1})",
         "\"UpValue\""},
        {R"({"ID": "40F4F0101", "SignalName": "ua",
             "LowValue": 1, "LowReconverValue": 1, "LowAlarmLevel": {"x": 1}})",
         "\"LowAlarmLevel\""},
        {R"({"ID": ["40F4F0101"], "SignalName": "ua"})", "\"ID\""},
        {R"({"ID": "40F4F0101", "SignalName": {"name": "ua"}})", "\"SignalName\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TempWorkDir dir;
        SettingsTestDevice device;
        ExpectErrorNaming(device,
                          ParseJson(std::string(R"({"appSetting": {"b_mode": 5},
                                                    "thresholdSetting": {"e": )") +
                                    c.entry + "}}"),
                          c.named);
        // As with the mobile form, the error has to leave InitSetting before the host is reached.
        EXPECT_EQ(device.HostInitSettingCalls(), 0u);
    }
}

// Every mode-5 InitSetting rebuilds the four maps: states start again out
// of alarm, signals no longer given disappear, and a missing or array
// "thresholdSetting" empties them. Nothing is logged by this form.
TEST(FourBandForm, EveryInitSettingRebuildsTheMaps) {
    TempWorkDir dir;
    SettingsTestDevice device;
    Json::Value settings = Entries(kFourBands);
    settings["appSetting"]["b_mode"] = 5;
    device.InitSetting(settings);
    // This assertion ends the test at once if nothing was loaded, so that at("ua") below is not
    // reached with an empty map.
    ASSERT_EQ(device.Bands(Band::kUp).size(), 1u);
    // Two leftovers are planted for the next call to remove: an alarm state on a signal that is
    // given again, and a signal that the settings do not contain.
    std::get<kBandActive>(device.Bands(Band::kUp).at("ua")) = true;
    device.Bands(Band::kUp2)["gone"] = BandEntry("40F4F0199002", 1.0f, 1.0f, true, 1);

    CoutCapture out;
    device.InitSetting(settings);
    EXPECT_EQ(device.Bands(Band::kUp),
              (BandMap{{"ua", BandEntry("40F4F0101001", 250.0f, 245.0f, false, 1)}}));
    EXPECT_EQ(device.Bands(Band::kUp2),
              (BandMap{{"ua", BandEntry("40F4F0101002", 260.0f, 255.0f, false, 2)}}));
    const auto lines = out.Lines();
    EXPECT_EQ(lines.back(), "parse ini/yaml filename:");

    for (const char* emptied : {R"({})", R"({"thresholdSetting": []})"}) {
        SCOPED_TRACE(emptied);
        // The maps are filled again in each round, and the size is asserted, so that finding them
        // empty afterwards is the work of the call that follows.
        device.InitSetting(settings);
        ASSERT_EQ(device.Bands(Band::kLow2).size(), 1u);
        EXPECT_TRUE(device.InitSetting(ParseJson(emptied)));
        // The emptying settings carry no "appSetting", so the mode has to survive from the earlier
        // call; otherwise the four-band form would not run and the maps would keep their entries.
        EXPECT_EQ(device.Mode(), 5);
        EXPECT_TRUE(device.Bands(Band::kUp).empty() && device.Bands(Band::kUp2).empty() &&
                    device.Bands(Band::kLow).empty() && device.Bands(Band::kLow2).empty());
    }
}

}  // namespace
