// `qz-host check` and the engine read the same settings and threshold file:
// per operator mode, the rules, the file and the mode that check reports
// are the ones the engine's InitSetting loads. The engine is the one the
// plug-in is built from, compiled here with its rule tables open, since the
// plug-in keeps its tables to itself.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/streams/cout_redirect.h"
#include "tests/qz_host/host_process.h"
#include "tests/settings/output_lines.h"
#include "tests/settings/settings_device.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace qz::test {
namespace {

using qz::streams::CoutCapture;

// How many rules of each kind a load gives.
struct RuleCounts {
    // band adds up the four band maps, so a signal with an upper and a lower threshold counts
    // twice; mobile counts alarm descriptions.
    std::size_t ai, alarm, band, mobile;
    bool operator==(const RuleCounts& other) const {
        return std::tie(ai, alarm, band, mobile) ==
               std::tie(other.ai, other.alarm, other.band, other.mobile);
    }
};

// Serves both the PrintTo of Loaded and a failing comparison of counts, which GoogleTest prints
// through this operator.
std::ostream& operator<<(std::ostream& out, const RuleCounts& counts) {
    return out << counts.ai << " AI, " << counts.alarm << " ALARM, " << counts.band << " band, "
               << counts.mobile << " mobile";
}

// What one side says the device loaded.
struct Loaded {
    std::string type;
    // Stays -1 when a report has no operator mode line; as the cases expect modes 1 to 5, such a
    // report cannot pass.
    int mode = -1;
    std::string file;  // empty when none was found
    RuleCounts counts{};
    // Compared in order: AI rules first, then ALARM rules, then bands as up, up2, low, low2. The
    // same rules in another order count as a difference.
    std::vector<std::string> rules;  // one line per rule, in check's wording

    bool operator==(const Loaded& other) const {
        return std::tie(type, mode, file, counts, rules) ==
               std::tie(other.type, other.mode, other.file, other.counts, other.rules);
    }
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails; without it the
// struct would be shown as raw bytes.
void PrintTo(const Loaded& loaded, std::ostream* out) {
    *out << "type " << loaded.type << ", mode " << loaded.mode << ", file \"" << loaded.file
         << "\", " << loaded.counts;
    for (const std::string& rule : loaded.rules) *out << "\n  " << rule;
}

// One device's input and the outcome both sides must reach. A null file_name means no threshold
// file is written, and file is then not read.
struct AgreementCase {
    const char* name;
    const char* settings;   // the device's settings (JSON)
    const char* file_name;  // the threshold file below the working directory, or null
    const char* file;
    // Independent of both sides, so that agreeing on nothing cannot pass.
    int mode;
    // Written as the engine prints it, with a leading "./", so it differs from file_name by that
    // prefix.
    const char* chosen;  // the file both must choose ("" for none)
    RuleCounts counts;
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

// Stream formatting gives up to six significant digits without trailing zeros, so 250 reads "250"
// and 190.5 reads "190.5". std::to_string would give "250.000000" and no longer match the wording
// of the report.
std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The text after `prefix` when `line` starts with it.
bool After(const std::string& line, const std::string& prefix, std::string& rest) {
    // A line shorter than the prefix compares unequal, so the substr below never starts past the
    // end. On a mismatch rest keeps its old value.
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    rest = line.substr(prefix.size());
    return true;
}

// Reads back check's report of its one device.
Loaded FromReport(const HostRun& run) {
    // Lines that match no prefix are skipped, and a repeated heading overwrites the earlier value.
    // Headings are indented by two spaces and rules by four, so the bare four-space prefix is
    // tried last and does not catch a heading.
    Loaded loaded;
    for (const std::string& line : run.lines) {
        std::string rest;
        if (After(line, "  device type: ", rest)) {
            loaded.type = rest;
        } else if (After(line, "  operator mode: ", rest)) {
            // std::stoi throws if no number follows, which fails the test instead of leaving a
            // wrong mode.
            loaded.mode = std::stoi(rest);
        } else if (After(line, "  threshold file: ", rest)) {
            // The wording for a missing file becomes an empty string, the value the engine's side
            // keeps when it printed no file name.
            loaded.file = rest == "none found under ./ini/" ? "" : rest;
        } else if (After(line, "  rules: ", rest)) {
            // "<n> AI, <n> ALARM, <n> band, <n> mobile alarm texts"
            std::istringstream in(rest);
            // Swallows the label after each number: in "2 AI, 2 ALARM, 0 band, 0 mobile alarm
            // texts" it takes "AI,", "ALARM," and "band,", and the tail after the last number
            // stays unread.
            std::string word;
            in >> loaded.counts.ai >> word >> loaded.counts.alarm >> word >> loaded.counts.band >>
                word >> loaded.counts.mobile;
        } else if (After(line, "    ", rest)) {
            loaded.rules.push_back(rest);
        }
    }
    return loaded;
}

// What the engine's InitSetting stored, in the same wording.
Loaded FromEngine(SettingsTestDevice& device, const std::vector<std::string>& output) {
    Loaded loaded;
    loaded.type = device.DeviceType();
    loaded.mode = device.Mode();
    // The engine's choice of file is taken from the line it prints. With no such line, or more
    // than one, file stays empty and a case that expects a path fails.
    const std::string chosen_prefix = "parse ini/yaml filename:";
    const std::vector<std::string> chosen = LinesStartingWith(output, chosen_prefix);
    if (chosen.size() == 1) loaded.file = chosen[0].substr(chosen_prefix.size());
    for (const auto& [data_name, rule] : device.Ai()) {
        loaded.rules.push_back("AI " + data_name + ": signal id " + rule.first + ", name " +
                               rule.second);
    }
    for (const auto& [key, value] : device.Alarms()) {
        loaded.rules.push_back("ALARM " + key + ": " + value);
    }
    // Holds pointers so that the maps are not copied. The order here fixes the order of the band
    // lines, which has to match that of the report.
    const std::pair<const char*, BandMap*> bands[] = {{"up", &device.Bands(Band::kUp)},
                                                      {"up2", &device.Bands(Band::kUp2)},
                                                      {"low", &device.Bands(Band::kLow)},
                                                      {"low2", &device.Bands(Band::kLow2)}};
    // In the mode 5 case this reaches 5: signal ua gives four bands, and ub gives just its low
    // band, as its upper one has no UpAlarmLevel.
    std::size_t band_count = 0;
    for (const auto& [band, map] : bands) {
        for (const auto& [signal, entry] : *map) {
            loaded.rules.push_back(std::string("band ") + band + " " + signal + ": alarm " +
                                   std::get<kBandAlarmId>(entry) + ", threshold " +
                                   Number(std::get<kBandThreshold>(entry)) + ", recovery " +
                                   Number(std::get<kBandRecovery>(entry)) + ", level " +
                                   std::to_string(std::get<kBandLevel>(entry)));
        }
        band_count += map->size();
    }
    // Alarm descriptions add no line to rules, so for them the two sides are compared by number
    // and not by text.
    loaded.counts = {device.Ai().size(), device.Alarms().size(), band_count,
                     device.AlarmDescriptions().size()};
    return loaded;
}

class CheckAgreesWithEngine : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(CheckAgreesWithEngine, OnTheRulesLoaded) {
    const AgreementCase& c = GetParam();
    TempWorkDir dir;
    if (c.file_name != nullptr) dir.Write(c.file_name, c.file);
    // The data id 17 must equal that of the engine's device below, since some cases name their
    // threshold file after it.
    dir.Write("devices.json", std::string(R"([{"dataId": 17, "settings": )") + c.settings + "}]");

    const HostRun run = RunHost({"check", dir.Path() + "/devices.json", "--quiet-plugin"});
    // Exit code 2 ends the test with the host's error output; with other codes the report is still
    // read and compared.
    ASSERT_NE(run.exit_code, 2) << run.errors;
    const Loaded reported = FromReport(run);

    SettingsTestDevice device(17);
    // Has to exist before InitSetting runs, because FromEngine learns the chosen file from the
    // captured output.
    CoutCapture out;
    device.InitSetting(ParseJson(c.settings));
    const Loaded engine = FromEngine(device, out.Lines());

    // Compares the two sides with each other; the checks after it tie the engine to the case's own
    // values, and through this equality the report as well.
    EXPECT_EQ(reported, engine);
    EXPECT_EQ(engine.mode, c.mode);
    EXPECT_EQ(engine.file, c.chosen);
    EXPECT_EQ(engine.counts, c.counts);
}

// Most cases give a threshold file and a "thresholdSetting" that their mode
// takes nothing from, so that a side that took them would differ.
constexpr const char* kIniRules =
    "[AI]\n"
    "ua=40F4F0101001,A相电压\n"
    "ub=40F4F01,short,id\n"
    "[ALARM]\n"
    "ua_high=40F4F0104001,upper\n"
    "ub=40F4F0105001\n";

// The suffix "bigger" does not drop its rule: the cases of modes 1 and 3 that use this text both
// expect two ALARM rules.
constexpr const char* kYamlRules =
    "AI:\n"
    "  ua: 40F4F0101001,A相电压\n"
    "ALARM:\n"
    "  ua_high: 40F4F0104001,upper\n"
    "  ua_odd: 40F4F0104002,bigger\n";

// The counts show what each mode keeps. Mode 1 takes AI and ALARM from the file and ignores
// thresholdSetting. Mode 3 takes ALARM from the file and mobile texts from the settings: the empty
// object counts, the plain number "x" does not, which gives 2. Mode 5 takes bands from the
// settings and nothing from the file. Modes 2 and 4 choose a file yet keep no rules. Some numbers
// are given as strings, such as "3" and "260", to cover that form too.
INSTANTIATE_TEST_SUITE_P(
    Modes, CheckAgreesWithEngine,
    ::testing::Values(
        AgreementCase{"no_mode_reads_as_mode_1",
                      R"({"appSetting": {}, "thresholdSetting": {"40F4F0104001": {"ID": "1"}}})",
                      "ini/17.yaml",
                      kYamlRules,
                      1,
                      "./ini/17.yaml",
                      {1, 2, 0, 0}},
        AgreementCase{"mode_1_ai_and_alarm_ids",
                      R"({"appSetting": {"b_mode": 1}})",
                      "ini/unicom/qz_ac_pdu.ini",
                      kIniRules,
                      1,
                      "./ini/unicom/qz_ac_pdu.ini",
                      {2, 2, 0, 0}},
        AgreementCase{"mode_2_reads_telecom_and_keeps_nothing",
                      R"({"appSetting": {"b_mode": 2}, "thresholdSetting": {"a": {
                          "ID": "0100", "SignalName": "ua", "UpValue": 250,
                          "UpReconverValue": 240, "UpAlarmLevel": 1}}})",
                      "ini/telecom/17.ini",
                      kIniRules,
                      2,
                      "./ini/telecom/17.ini",
                      {0, 0, 0, 0}},
        AgreementCase{"mode_3_whole_alarms_and_mobile_texts",
                      R"({"appSetting": {"b_mode": "3"}, "thresholdSetting": {
                          "40F4F0104001": {"SignalName": "市电停电", "NMAlarmID": "0406001"},
                          "40F4F0104002": {}, "x": 5}})",
                      "ini/mobile/qz_ac_pdu.yaml",
                      kYamlRules,
                      3,
                      "./ini/mobile/qz_ac_pdu.yaml",
                      {0, 2, 0, 2}},
        AgreementCase{"mode_3_without_a_file",
                      R"({"appSetting": {"b_mode": 3}, "thresholdSetting": {"40F4F0104001": {}}})",
                      nullptr,
                      nullptr,
                      3,
                      "",
                      {0, 0, 0, 1}},
        AgreementCase{"mode_5_bands_from_settings",
                      R"({"appSetting": {"b_mode": 5}, "thresholdSetting": {
                          "a": {"ID": "0100", "SignalName": "ua",
                                "UpValue": 250, "UpReconverValue": 240, "UpAlarmLevel": 1,
                                "Up2Value": "260", "Up2ReconverValue": 255, "Up2AlarmLevel": 2,
                                "LowValue": 190.5, "LowReconverValue": 200, "LowAlarmLevel": 1,
                                "Low2Value": 180, "Low2ReconverValue": 185, "Low2AlarmLevel": 2},
                          "b": {"ID": "0200", "SignalName": "ub", "UpValue": 250,
                                "UpReconverValue": 240,
                                "LowValue": 190, "LowReconverValue": 200, "LowAlarmLevel": 3}}})",
                      "ini/qz_ac_pdu.ini",
                      kIniRules,
                      5,
                      "./ini/qz_ac_pdu.ini",
                      {0, 0, 5, 0}},
        AgreementCase{"mode_4_reads_unicom_and_keeps_nothing",
                      R"({"appSetting": {"b_mode": 4}, "thresholdSetting": {
                          "40F4F0104001": {"SignalName": "市电停电"}}})",
                      "ini/unicom/17.yaml",
                      kYamlRules,
                      4,
                      "./ini/unicom/17.yaml",
                      {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::test
