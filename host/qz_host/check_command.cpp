/*
 * Reports, for each configured device, which rules it would work with and which of them cannot
 * take effect. CheckDevices sets each device up through the plugin and hands it to Analyse, which
 * reads mode, threshold file and bands with the engine's readers and passes the resulting tables
 * to the Check functions. These add lines to a DeviceReport, which is written in one piece once
 * the device is finished or has failed. Warnings are counted in the report, errors in
 * CheckDevices, and both decide the result. File discovery depends on the working directory.
 */
#include "host/qz_host/check_command.h"

#include <iostream>
#include <sstream>
#include <tuple>
#include <vector>

#include "host/qz_host/configuration.h"
#include "host/qz_host/device_setup.h"
#include "host/qz_host/errors.h"
#include "host/qz_host/line_streams.h"
#include "host/qz_host/plugin_library.h"
#include "unidata/band_threshold_settings.h"
#include "unidata/operator_mode.h"
#include "unidata/rule_tables.h"
#include "unidata/settings_text.h"
#include "unidata/threshold_file.h"
#include "unidata/threshold_file_discovery.h"

namespace {

// Device types whose driver never fills the current values that AI, ALARM
// and band rules compare: for them every such rule stays inert.
constexpr const char* kDriversWithoutCurrentValues[] = {"qz_ac_pdu"};

// The words CheckAlarmRules accepts. They are compared exactly, so "Upper" or " upper" with a
// blank is none of them.
constexpr const char* kComparisonWords[] = {"upper", "lower", "equal", "notequal"};

// The digital inputs and the settings key of each one's alarm level.
struct InputKeys {
    int number;  // also the channel it reads unless "diN" says otherwise
    // Key of the setting that moves the input to another channel.
    const char* channel;
    const char* mode;
};
constexpr InputKeys kInputs[] = {
    {1, "di1", "di1_mode"}, {2, "di2", "di2_mode"}, {3, "di3", "di3_mode"}};

bool FillsNoCurrentValues(const std::string& device_type) {
    for (const char* type : kDriversWithoutCurrentValues) {
        if (device_type == type) return true;
    }
    return false;
}

// A mode added here also needs a place in the list of known modes at the end of Analyse, or it is
// still reported as unknown.
const char* ModeMeaning(int mode) {
    switch (mode) {
        case kModeUnicom:
            return "unicom: supply alarms and AI rules";
        case kModeTelecom:
            return "telecom: no rules of the engine";
        case kModeMobile:
            return "mobile: ALARM comparison rules";
        case kModeBands:
            return "four threshold bands per signal";
        default:
            return "unknown: no rules of the engine";
    }
}

// A stream prints up to six significant digits and no trailing zeros, 53.5 as "53.5" and 48 as
// "48", where std::to_string would give "48.000000". Two values that differ only beyond six digits
// look the same in the report.
std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The report of one device, written once it is complete.
class DeviceReport {
public:
    void Line(const std::string& text) { lines_.push_back("  " + text); }
    // Indented deeper than Line, so that rules stand below the line with their totals.
    void Rule(const std::string& text) { lines_.push_back("    " + text); }
    // Raises the count that CheckDevices adds up, and so can change the result of the whole check;
    // Note does not.
    void Warning(const std::string& text) {
        lines_.push_back("  warning: " + text);
        ++warnings_;
    }
    void Note(const std::string& text) { lines_.push_back("  note: " + text); }
    unsigned warnings() const { return warnings_; }
    void WriteTo(std::ostream& out) const {
        for (const std::string& line : lines_) out << line << '\n';
    }

private:
    std::vector<std::string> lines_;
    unsigned warnings_ = 0;
};

// Points std::cout elsewhere while it lives: the engine's readers, used
// here to see the rules as the device does, write the device's diagnostic
// lines, which a check does not repeat.
class SilencedCout {
public:
    // `discard_` is declared before `previous_` and so exists by the time its address is handed
    // over here. The switch holds for the whole process: whatever writes to std::cout meanwhile is
    // dropped.
    SilencedCout() : previous_(std::cout.rdbuf(&discard_)) {}
    // Runs before `discard_` is destroyed, also when a reader throws, so std::cout is never left
    // with a dead buffer.
    ~SilencedCout() { std::cout.rdbuf(previous_); }
    // A copy would restore the buffer a second time, perhaps while another guard is active.
    SilencedCout(const SilencedCout&) = delete;
    SilencedCout& operator=(const SilencedCout&) = delete;

private:
    DiscardingBuffer discard_;
    std::streambuf* previous_;
};

// Only a missing or null mode is reported; a value that is set is not examined. Without an
// "appSetting" object all three inputs are warned about, each with its own number as the channel.
void CheckInputs(const Json::Value& settings, DeviceReport& report) {
    const Json::Value* app = FindMember(settings, "appSetting");
    for (const InputKeys& input : kInputs) {
        const Json::Value* mode =
            app != nullptr && app->isObject() ? FindMember(*app, input.mode) : nullptr;
        if (mode == nullptr || mode->isNull()) {
            std::string channel = std::to_string(input.number);
            if (app != nullptr && app->isObject()) {
                // With "di1" set to 4, the warning for input 1 names DI channel 4.
                if (auto set = MemberInt(*app, input.channel, "appSetting")) {
                    channel = std::to_string(*set);
                }
            }
            report.Warning(std::string("\"") + input.mode + "\" is not set: input " +
                           std::to_string(input.number) + " (DI channel " + channel +
                           ") is in alarm while it reads 0");
        }
    }
}

// `inert` already includes the operator mode: the caller sets it only in the mode that evaluates
// AI rules.
void CheckAiRules(const AiRules& rules, bool inert, const std::string& type, DeviceReport& report) {
    for (const auto& [data_name, rule] : rules) {
        report.Rule("AI " + data_name + ": signal id " + rule.first + ", name " + rule.second);
        // The message spells out the limit as 9, so it has to change together with
        // kMinSignalIdLength.
        if (rule.first.size() < kMinSignalIdLength) {
            report.Warning("AI rule " + data_name + ": signal id \"" + rule.first +
                           "\" is shorter than 9 characters, too short for a check id");
        }
        if (inert) {
            report.Warning("AI rule " + data_name + " is never evaluated: " + type +
                           " fills no current values");
        }
    }
}

// Lists the rules in every mode but judges them only in kModeMobile, where they are compared.
// Unlike CheckAiRules it gets the mode itself, since kModeUnicom needs a note of its own.
void CheckAlarmRules(const AlarmRules& rules, int mode, bool inert, const std::string& type,
                     DeviceReport& report) {
    for (const auto& [key, value] : rules) {
        report.Rule("ALARM " + key + ": " + value);
        if (mode != kModeMobile) continue;
        const std::size_t comma = value.find(',');
        // The comparison is everything after the first comma: "id,upper" gives "upper", but
        // "id,upper,x" gives "upper,x", which is unknown. A value without a comma is taken whole.
        const std::string word = comma == std::string::npos ? value : value.substr(comma + 1);
        bool known = false;
        for (const char* comparison : kComparisonWords) known = known || word == comparison;
        if (!known) {
            report.Warning("ALARM rule " + key + ": comparison \"" + word +
                           "\" is none of upper, lower, equal, notequal; the rule never reports");
        }
        if (inert) {
            report.Warning("ALARM rule " + key + " is never evaluated: " + type +
                           " fills no current values");
        }
    }
    // One note covers all the rules, and it leaves the warning count alone.
    if (mode == kModeUnicom && !rules.empty()) {
        report.Note("operator mode 1 keeps the ALARM rules' alarm ids but evaluates none of them");
    }
}

void CheckBands(const BandTables& bands, bool inert, const std::string& type,
                DeviceReport& report) {
    // The flag tells the upper bands from the lower ones, for which the test of the recovery value
    // is turned round.
    const std::tuple<const char*, const BandMap*, bool> tables[] = {{"up", &bands.up, true},
                                                                    {"up2", &bands.up2, true},
                                                                    {"low", &bands.low, false},
                                                                    {"low2", &bands.low2, false}};
    for (const auto& [band, map, upper] : tables) {
        for (const auto& [signal, entry] : *map) {
            const float threshold = std::get<kBandThreshold>(entry);
            const float recovery = std::get<kBandRecovery>(entry);
            report.Rule(std::string("band ") + band + " " + signal + ": alarm " +
                        std::get<kBandAlarmId>(entry) + ", threshold " + Number(threshold) +
                        ", recovery " + Number(recovery) + ", level " +
                        std::to_string(std::get<kBandLevel>(entry)));
            // With threshold 58 and recovery 60, a value of 59 is past the threshold and also on
            // the recovered side, so the alarm comes and goes. A recovery equal to the threshold
            // gives no warning.
            if (upper && recovery > threshold) {
                report.Warning(std::string("upper band ") + band + " of " + signal + ": recovery " +
                               Number(recovery) + " lies above threshold " + Number(threshold) +
                               "; a value between them alternates the alarm");
            } else if (!upper && recovery < threshold) {
                // The mirror case: threshold 43, recovery 41 and a value of 42.
                report.Warning(std::string("lower band ") + band + " of " + signal + ": recovery " +
                               Number(recovery) + " lies below threshold " + Number(threshold) +
                               "; a value between them alternates the alarm");
            }
            if (inert) {
                report.Warning(std::string("band ") + band + " of " + signal +
                               " is never evaluated: " + type + " fills no current values");
            }
        }
    }
}

// What the device took from its settings and files, read with the engine's
// own readers from the same working directory.
void Analyse(const HostedDevice& hosted, DeviceReport& report) {
    const Json::Value& settings = hosted.config.settings;
    const std::string type = hosted.device->DeviceType();
    const bool inert = FillsNoCurrentValues(type);
    // A device without an operator mode is checked as kModeUnicom.
    const int mode = ReadOperatorMode(settings).value_or(kModeUnicom);
    report.Line("operator mode: " + std::to_string(mode) + " (" + ModeMeaning(mode) + ")");

    std::string file;
    AiRules ai_rules;
    AlarmRules alarm_rules;
    {
        // The block keeps the silence to the two readers. The report must be written outside it,
        // since the caller's stream may be std::cout itself.
        SilencedCout silence;
        file = DiscoverThresholdFile(hosted.config.data_id, type, OperatorName(mode));
        // Without a file both tables stay empty and the check goes on. An exception from the
        // reader ends Analyse and is counted as an error in CheckDevices; the lines reported so
        // far are kept.
        if (!file.empty()) ReadThresholdFile(file)->Store(mode, ai_rules, alarm_rules);
    }
    report.Line("threshold file: " +
                (file.empty() ? std::string("none found under ./ini/") : file));

    BandTables bands;
    // In other modes the tables stay empty, so the band count is 0 and CheckBands adds nothing.
    if (mode == kModeBands) bands = LoadBandThresholdSettings(settings);
    const std::size_t band_count =
        bands.up.size() + bands.up2.size() + bands.low.size() + bands.low2.size();
    std::size_t mobile_count = 0;
    const Json::Value* thresholds = FindMember(settings, "thresholdSetting");
    if (mode == kModeMobile && thresholds != nullptr && thresholds->isObject()) {
        // Entries that are not objects are left out of the count.
        for (const Json::Value& entry : *thresholds) mobile_count += entry.isObject() ? 1 : 0;
    }
    report.Line("rules: " + std::to_string(ai_rules.size()) + " AI, " +
                std::to_string(alarm_rules.size()) + " ALARM, " + std::to_string(band_count) +
                " band, " + std::to_string(mobile_count) + " mobile alarm texts");

    // Outside kModeUnicom the driver is not the reason why an AI rule stays unused, so that
    // warning is held back.
    CheckAiRules(ai_rules, inert && mode == kModeUnicom, type, report);
    CheckAlarmRules(alarm_rules, mode, inert, type, report);
    CheckBands(bands, inert, type, report);

    // An unknown mode gets this warning in place of the note below, and kModeUnicom gets neither.
    if (mode != kModeUnicom && mode != kModeTelecom && mode != kModeMobile && mode != kModeBands) {
        report.Warning("operator mode " + std::to_string(mode) +
                       " is none of 1, 2, 3, 5: no rule is evaluated and no supply alarm reported");
    } else if (mode != kModeUnicom) {
        report.Note("the supply alarms are reported in operator mode 1 only");
    }
    // This also applies to an unknown mode, which then has both the warning and this note. A null
    // setting counts as absent.
    if (thresholds != nullptr && !thresholds->isNull() && mode != kModeMobile &&
        mode != kModeBands) {
        report.Note("\"thresholdSetting\" is read in operator modes 3 and 5 only");
    }
    CheckInputs(settings, report);
}

}  // namespace

// A failure to load the configuration or the plugin is not caught here and ends the check before
// any device is reported. A failure of one device is counted, and the next one is still checked.
CheckResult CheckDevices(const Options& options, const std::string& plugin_path,
                         std::ostream& out) {
    const std::vector<DeviceConfig> configs = LoadConfiguration(options.config);
    // Declared outside the loop so that the library outlives each device created from it.
    const PluginLibrary plugin(plugin_path);
    unsigned warnings = 0;
    unsigned errors = 0;
    for (const DeviceConfig& config : configs) {
        // Flushed at once, so the heading is out before anything the device's setup may print.
        out << "device " << config.data_id << std::endl;
        DeviceReport report;
        try {
            HostedDevice hosted = SetUpDevice(plugin, config);
            report.Line("device type: " + hosted.device->DeviceType());
            Analyse(hosted, report);
        } catch (const HostError& error) {
            // A HostError brings its own full message; any other exception is reported as a
            // failure to read the rules.
            report.Line(std::string("error: ") + error.what());
            ++errors;
        } catch (const std::exception& error) {
            report.Line("error: reading the rules: " + std::string(error.what()));
            ++errors;
        }
        // Reached after an error too, so the lines gathered before it are shown and their warnings
        // counted.
        report.WriteTo(out);
        warnings += report.warnings();
    }
    out << "check: " << configs.size() << (configs.size() == 1 ? " device, " : " devices, ")
        << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << std::endl;
    // Errors outrank warnings: one failed device decides the result, however many warnings there
    // are.
    if (errors != 0) return kCheckErrors;
    return warnings != 0 ? kCheckWarnings : kCheckClean;
}
