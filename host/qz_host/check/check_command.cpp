/*
 * Sets up the configured devices one after another and prints what each took from its settings and
 * threshold file, with warnings, without evaluating a rule on live values. CheckDevices loads the
 * configuration and plug-in, then gives each device its own DeviceReport, which the helpers fill
 * and which is printed once the device is finished or has failed. Analyse reads the rules into
 * local tables first and then passes them to the checks for AI rules, ALARM rules, bands and
 * delays. Warnings and errors are summed over the devices, and the exit status follows from those
 * two sums; notes do not affect it.
 */
#include "host/qz_host/check/check_command.h"

#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>

#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"
#include "host/qz_host/check/check_warnings.h"
#include "host/qz_host/check/check_warnings_settings.h"
#include "host/qz_host/check/quoted_text.h"
#include "host/qz_host/run/configuration.h"
#include "host/qz_host/run/device_setup.h"
#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/json_document.h"
#include "host/qz_host/run/plugin_library.h"
#include "host/qz_host/run/plugin_version.h"
#include "host/streams/cout_redirect.h"
#include "unidata/alarm_rule_evaluation.h"
#include "unidata/band_threshold_settings.h"
#include "unidata/mobile_threshold_settings.h"
#include "unidata/operator_mode.h"
#include "unidata/rule_tables.h"
#include "unidata/settings_text.h"
#include "unidata/threshold_file.h"
#include "unidata/threshold_file_loader.h"

namespace {

// Whether the device's driver never fills the current values that AI,
// ALARM and band rules compare: then every such rule stays inert.
bool FillsNoCurrentValues(const std::string& device_type) {
    // Both parts must hold: the type has to match, and the driver's own constant has to say that
    // it fills nothing. Other device types are never treated as inert here.
    return device_type == kQzAcPduDeviceType && !kQzAcPduFillsCurrentValues;
}

// The numbers of the modes that meet `holds`, as "1, 2 and 3" or, with
// `last` ", ", as "1, 2, 3".
template <typename Predicate>
std::string ModeNumbers(Predicate holds, const char* last = " and ") {
    std::vector<int> numbers;
    for (const OperatorModeFacts& facts : kOperatorModes) {
        if (holds(facts)) numbers.push_back(facts.number);
    }
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The separator goes in front of a number, so the first gets none and only the final one
        // gets `last`. Two numbers thus give "1 and 2" without a comma, one gives "1", and no
        // match gives an empty text.
        if (i != 0) text += i + 1 == numbers.size() ? last : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

std::string ComparisonWordList() {
    std::string text;
    for (const ComparisonWord& entry : kComparisonWords) {
        text += text.empty() ? "" : ", ";
        text += entry.word;
    }
    return text;
}

// Stream formatting keeps up to six significant digits and drops trailing zeros, so 0.1 prints as
// "0.1" where std::to_string would give "0.100000". Two values that differ beyond those digits
// print alike, so compare the floats and not these texts.
std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The report of one device, written once it is complete.
class DeviceReport {
public:
    void Line(const std::string& text) { lines_.push_back("  " + text); }
    void Rule(const std::string& text) { lines_.push_back("    " + text); }
    // The count kept here decides between a clean and a warning exit status, so a finding that
    // should change the status has to come through this method and not through Note or Line.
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

// Each input's alarm and recovery delays as the driver takes them.
void CheckDelays(const Json::Value& settings, const std::string& config_path,
                 DeviceReport& report) {
    // The index counts from zero for DelaysOf, while the report numbers the inputs from one.
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        const InputDelays delays = DelaysOf(settings, i, config_path);
        report.Line("input " + std::to_string(i + 1) + ": DI channel " +
                    std::to_string(delays.channel) + ", delays: alarm " +
                    std::to_string(delays.alarm) + " s, recovery " +
                    std::to_string(delays.recovery) + " s");
        for (const std::string& warning : delays.warnings) report.Warning(warning);
    }
}

// Warnings of one kind about rules: each on its own line while they are
// few, and one line with their count and the first names when they are
// more, so that a file of many rules does not bury the other warnings.
class RuleWarnings {
public:
    // `many`: what all of them are, after their count ("AI rules are never
    // evaluated: ...").
    explicit RuleWarnings(std::string many) : many_(std::move(many)) {}

    // Both vectors grow together, so their sizes agree and WriteTo can take the count from one and
    // the names from the other.
    void Add(const std::string& name, std::string line) {
        names_.push_back(name);
        lines_.push_back(std::move(line));
    }

    void WriteTo(DeviceReport& report) const {
        // Three findings give three warnings. Five give a single line, "5 ... (a, b, c and 2
        // more)", which also adds just one to the report's warning count.
        if (lines_.size() <= kListedAlone) {
            for (const std::string& line : lines_) report.Warning(line);
            return;
        }
        std::string names;
        // Indexing without a bounds check works because this point is reached with at least four
        // entries. Raising kNamesShown above kListedAlone + 1 would read past the end.
        for (std::size_t i = 0; i < kNamesShown; ++i) names += (i == 0 ? "" : ", ") + names_[i];
        report.Warning(std::to_string(lines_.size()) + " " + many_ + " (" + names + " and " +
                       std::to_string(lines_.size() - kNamesShown) + " more)");
    }

private:
    static constexpr std::size_t kListedAlone = 3;
    static constexpr std::size_t kNamesShown = 3;
    std::string many_;
    std::vector<std::string> names_;
    std::vector<std::string> lines_;
};

std::string NotFilled(const std::string& type) { return type + " fills no current values"; }

// The caller passes `inert` already limited to modes that evaluate AI rules, so it is not tested
// against the mode again. A rule with a short id on an inert device lands in both collections and
// is warned of twice, for two separate reasons.
void CheckAiRules(const AiRules& rules, bool inert, const std::string& type, DeviceReport& report) {
    RuleWarnings short_ids("AI rules have a signal id shorter than " +
                           std::to_string(kMinSignalIdLength) +
                           " characters, too short for a check id");
    RuleWarnings never("AI rules are never evaluated: " + NotFilled(type));
    for (const auto& [data_name, rule] : rules) {
        report.Rule("AI " + data_name + ": signal id " + rule.first + ", name " + rule.second);
        if (rule.first.size() < kMinSignalIdLength) {
            short_ids.Add(data_name, "AI rule " + data_name + ": signal id \"" + rule.first +
                                         "\" is shorter than " +
                                         std::to_string(kMinSignalIdLength) +
                                         " characters, too short for a check id");
        }
        if (inert) {
            never.Add(data_name,
                      "AI rule " + data_name + " is never evaluated: " + NotFilled(type));
        }
    }
    // The collections are written after the loop because the choice between single lines and a
    // summary needs the final count. The warnings therefore follow the whole list of rules.
    short_ids.WriteTo(report);
    never.WriteTo(report);
}

// Lists the rules in any mode but judges them only when the mode evaluates ALARM rules. That test
// also covers `inert`, which the caller passes here without regard to the mode.
void CheckAlarmRules(const AlarmRules& rules, const OperatorModeFacts& mode, bool inert,
                     const std::string& type, DeviceReport& report) {
    const bool evaluated = mode.evaluated == EvaluatedRules::kAlarmRules;
    RuleWarnings unknown("ALARM rules have a comparison that is none of " + ComparisonWordList() +
                         "; they never report");
    RuleWarnings never("ALARM rules are never evaluated: " + NotFilled(type));
    for (const auto& [key, value] : rules) {
        report.Rule("ALARM " + key + ": " + value);
        // In a mode that does not evaluate these rules, an unknown comparison word has no effect,
        // so a warning about it would mislead.
        if (!evaluated) continue;
        const std::string word = SplitAlarmRule(key, value).comparison_word;
        if (!ComparisonOf(word)) {
            unknown.Add(key, "ALARM rule " + key + ": comparison " + Quoted(word) + " is none of " +
                                 ComparisonWordList() + "; the rule never reports");
        }
        if (inert) {
            never.Add(key, "ALARM rule " + key + " is never evaluated: " + NotFilled(type));
        }
    }
    unknown.WriteTo(report);
    never.WriteTo(report);
    // Reached with an unevaluated table that is not empty: the ids are kept, so the rules look
    // active in the listing above, and the note says that they are not.
    if (!evaluated && mode.file_alarms == AlarmEntries::kAlarmIdOnly && !rules.empty()) {
        report.Note("operator mode " + std::to_string(mode.number) +
                    " keeps the ALARM rules' alarm ids but evaluates none of them");
    }
}

// Walks the band tables through kBandMembers, whose entries pair a band's name and side with a
// pointer to the matching map in BandTables. A mode that reads no bands leaves the maps empty, so
// nothing is listed or warned of and no mode test is needed.
void CheckBands(const BandTables& bands, bool inert, const std::string& type,
                DeviceReport& report) {
    RuleWarnings never("bands are never evaluated: " + NotFilled(type));
    for (const BandMembers& members : kBandMembers) {
        const char* band = members.band;
        const bool upper = members.upper;
        for (const auto& [signal, entry] : bands.*members.map) {
            const float threshold = std::get<kBandThreshold>(entry);
            const float recovery = std::get<kBandRecovery>(entry);
            report.Rule(std::string("band ") + band + " " + signal + ": alarm " +
                        std::get<kBandAlarmId>(entry) + ", threshold " + Number(threshold) +
                        ", recovery " + Number(recovery) + ", level " +
                        std::to_string(std::get<kBandLevel>(entry)));
            // A recovery value on the alarm side of the threshold, or on it,
            // leaves a value that raises the alarm in one round and clears it
            // in the next.
            const std::string side = upper ? "upper" : "lower";
            const std::string where =
                side + " band " + band + " of " + signal + ": recovery " + Number(recovery);
            // Equality is tested first and exactly, so the next branch deals with strict
            // inequality alone. For an upper band with threshold 80, recovery 75 passes, 80 is
            // warned of here, and 85 is warned of below, since 82 lies past the threshold and yet
            // within recovery. A lower band mirrors this: threshold 10 with recovery 8 is warned
            // of.
            if (recovery == threshold) {
                report.Warning(where +
                               " equals its threshold; a value at it raises and clears the "
                               "alarm in turn, every round");
            } else if (upper ? recovery > threshold : recovery < threshold) {
                report.Warning(where + " lies " + (upper ? "above" : "below") + " threshold " +
                               Number(threshold) + "; a value between them alternates the alarm");
            }
            if (inert) {
                const std::string name = std::string(band) + " of " + signal;
                never.Add(name, "band " + name + " is never evaluated: " + NotFilled(type));
            }
        }
    }
    never.WriteTo(report);
}

// Whether the device, in its mode, evaluates anything at all: a mode whose
// rules are all missing reports no alarm, like an unknown mode.
void CheckSomethingEvaluated(int mode, const OperatorModeFacts& facts, const std::string& file,
                             const AlarmRules& alarm_rules, std::size_t band_count,
                             DeviceReport& report) {
    const std::string operator_mode = "operator mode " + std::to_string(mode);
    // Tested before `facts` is used, so that an unknown number gets its own warning with the list
    // of known modes, whatever facts were looked up for it.
    if (!IsKnownOperatorMode(mode)) {
        report.Warning(operator_mode + " is none of " +
                       ModeNumbers([](const OperatorModeFacts&) { return true; }, ", ") +
                       ": no rule is evaluated and no supply alarm reported");
        return;
    }
    // In these modes the driver reports the supply alarms itself, so the device can raise an alarm
    // even when it has no rules at all.
    if (facts.driver_checks) return;
    const std::string nothing = ": the device reports no alarm";
    switch (facts.evaluated) {
        case EvaluatedRules::kNone:
            report.Warning(operator_mode + " evaluates no rule and no supply alarm" + nothing);
            return;
        case EvaluatedRules::kAlarmRules:
            // An empty table has two causes that call for different remedies, so the text tells a
            // missing file from a file without ALARM rules; `file` is empty only in the first
            // case.
            if (alarm_rules.empty()) {
                report.Warning(operator_mode + " evaluates the threshold file's ALARM rules, and " +
                               (file.empty() ? std::string("no threshold file was found")
                                             : file + " holds none") +
                               nothing);
                return;
            }
            break;
        case EvaluatedRules::kBands:
            if (band_count == 0) {
                report.Warning(operator_mode + " evaluates the bands of \"" + kThresholdSettingKey +
                               "\", and it gives none" + nothing);
                return;
            }
            break;
        case EvaluatedRules::kAiRules:
            break;
    }
    // Arrived at when the mode has something to evaluate but leaves out the supply alarms. The
    // modes that do report them are listed from the facts table, so the text follows changes to
    // it.
    report.Note("the supply alarms are reported in operator mode " +
                ModeNumbers([](const OperatorModeFacts& m) { return m.driver_checks; }) + " only");
}

// What the device took from its settings and files, read with the engine's
// own readers from the same working directory.
void Analyse(const HostedDevice& hosted, const ThresholdCandidates& candidates,
             const std::string& config_path, DeviceReport& report) {
    const Json::Value& settings = hosted.config.settings;
    const std::string type = hosted.device->DeviceType();
    const bool inert = FillsNoCurrentValues(type);
    // Settings that give no mode fall back to the initial one, so the report covers the mode the
    // device starts in. A mode that cannot be read throws from here, and the caller turns that
    // into the device's error.
    const int mode = ReadOperatorMode(settings).value_or(kInitialOperatorMode);
    const OperatorModeFacts& facts = FactsOf(mode);
    report.Line("operator mode: " + std::to_string(mode) + " (" + facts.meaning + ")");

    // These start empty and stay so when no reader below fills them; the checks take an empty
    // table to mean that there are no such rules.
    std::string file;
    AiRules ai_rules;
    AlarmRules alarm_rules;
    BandTables bands;
    AlarmTexts mobile_names;
    AlarmTexts mobile_descriptions;
    {
        // The engine's readers, used here to see the rules as the device
        // does, write the device's diagnostic lines, which a check does not
        // repeat.
        qz::streams::CoutDiscard silence;
        // Without a file the result tests false, `file` stays empty and both rule tables remain as
        // they are.
        if (const auto rules = LoadThresholdFile(hosted.config.data_id, type, mode)) {
            file = rules->Name();
            rules->Store(mode, ai_rules, alarm_rules);
        }
        // At most one of the two forms is read, as the mode's facts choose. The levels and
        // thresholds of the mobile form are filled because the reader takes them, but the report
        // uses only the descriptions, for their count.
        if (facts.settings_form == SettingsForm::kMobile) {
            std::map<std::string, int> levels;
            std::map<std::string, float> thresholds;
            LoadMobileThresholdSettings(settings, hosted.config.data_id, mobile_names,
                                        mobile_descriptions, levels, thresholds);
        } else if (facts.settings_form == SettingsForm::kBands) {
            bands = LoadBandThresholdSettings(settings);
        }
    }
    report.Line("threshold file: " +
                (file.empty() ? std::string("none found under ./ini/") : file));
    for (const std::string& warning : ThresholdFileWarnings(candidates)) report.Warning(warning);
    for (const std::string& warning : SettingsWarnings(settings, facts, config_path)) {
        report.Warning(warning);
    }

    std::size_t band_count = 0;
    for (const BandMembers& members : kBandMembers) band_count += (bands.*members.map).size();
    report.Line("rules: " + std::to_string(ai_rules.size()) + " AI, " +
                std::to_string(alarm_rules.size()) + " ALARM, " + std::to_string(band_count) +
                " band, " + std::to_string(mobile_descriptions.size()) + " mobile alarm texts");

    // The AI check does not know the mode, so inertness is narrowed here: without this, AI rules
    // loaded in a mode that ignores them would be blamed on the driver.
    CheckAiRules(ai_rules, inert && facts.evaluated == EvaluatedRules::kAiRules, type, report);
    CheckAlarmRules(alarm_rules, facts, inert, type, report);
    CheckBands(bands, inert, type, report);
    CheckSomethingEvaluated(mode, facts, file, alarm_rules, band_count, report);

    const Json::Value* thresholds = FindMember(settings, kThresholdSettingKey);
    // A null member counts as absent. Otherwise the settings carry thresholds that this mode reads
    // in neither form, and the note names the modes that would read them.
    if (thresholds != nullptr && !thresholds->isNull() &&
        facts.settings_form == SettingsForm::kNone) {
        report.Note(std::string("\"") + kThresholdSettingKey + "\" is read in operator modes " +
                    ModeNumbers([](const OperatorModeFacts& m) {
                        return m.settings_form != SettingsForm::kNone;
                    }) +
                    " only");
    }
    for (const std::string& warning : UnsetLevelWarnings(settings, config_path)) {
        report.Warning(warning);
    }
    CheckDelays(settings, config_path, report);
}

// The operator mode the settings give, for a device that could not be set
// up; one that cannot be read counts as the initial mode.
int ModeOf(const Json::Value& settings) {
    try {
        return ReadOperatorMode(settings).value_or(kInitialOperatorMode);
    } catch (const std::exception&) {
        return kInitialOperatorMode;
    }
}

// The warnings of a repeated member name, each for the device whose entry
// holds it, by the entry's position in the list.
std::vector<std::vector<std::string>> DuplicateKeyWarnings(const std::string& config_path,
                                                           std::size_t devices) {
    std::vector<std::vector<std::string>> warnings(devices);
    for (const JsonDuplicateKey& duplicate : FindJsonDuplicateKeys(config_path)) {
        if (duplicate.path.empty()) continue;  // the list of devices has no names
        // The first path element is one leading character followed by the position in the list.
        // substr drops that character, and stoul stops at the first character that is no digit.
        const std::size_t device = std::stoul(duplicate.path.front().substr(1));
        // Guards the index into `warnings`, which has exactly one slot for each configured device.
        if (device >= devices) continue;
        // Joins the names below the device, each in quotes: the names a and b after the position
        // give "a"/"b". With none, the repeated key sits directly in the device's entry, and the
        // text says "the device".
        std::string where;
        for (std::size_t i = 1; i < duplicate.path.size(); ++i) {
            where += (where.empty() ? "\"" : "/\"") + duplicate.path[i] + "\"";
        }
        warnings[device].push_back(
            duplicate.location + ": key \"" + duplicate.key + "\" appears again in " +
            (where.empty() ? std::string("the device") : where) + " (first at line " +
            std::to_string(duplicate.first_line) + ", column " +
            std::to_string(duplicate.first_column) + "): the last one is read");
    }
    return warnings;
}

}  // namespace

CheckResult CheckDevices(const std::string& config_file, const std::string& plugin_path,
                         std::ostream& out) {
    // Configuration and plug-in are loaded outside the loop's try block, so a failure in either
    // passes to the caller and no device is reported.
    const std::vector<DeviceConfig> configs = LoadConfiguration(config_file);
    const std::vector<std::vector<std::string>> duplicates =
        DuplicateKeyWarnings(config_file, configs.size());
    // Declared before the loop, so the library outlives the devices made from it: each
    // HostedDevice is destroyed at the end of its own block.
    const PluginLibrary plugin(plugin_path);
    out << PluginVersionLine(plugin_path) << std::endl;
    unsigned warnings = 0;
    unsigned errors = 0;
    // Holds the channels of the devices handled so far, so a channel shared by the first and third
    // device is warned of once, at the third.
    std::vector<DeviceChannels> checked;
    for (std::size_t index = 0; index < configs.size(); ++index) {
        const DeviceConfig& config = configs[index];
        // Printed and flushed before set-up starts, so the device being worked on is visible even
        // if its set-up takes long or ends the process.
        out << "device " << config.data_id << std::endl;
        DeviceReport report;
        for (const std::string& warning : duplicates[index]) report.Warning(warning);
        for (const std::string& warning :
             SharedChannelWarnings(config.settings, checked, config_file)) {
            report.Warning(warning);
        }
        // Added only after the comparison above, or the device would be compared with its own
        // entry. It is added before set-up, so a device that fails still counts for the later
        // ones.
        checked.push_back(
            {config.data_id, InputChannels(FindMember(config.settings, kAppSettingKey))});
        // Lives outside the try block because the handlers and the lambda need it. If the
        // inspection itself throws, they see it in its default state.
        ThresholdCandidates candidates;
        // What is said of the settings and files of a device that is not set
        // up; a device that is has them in its analysis.
        const auto without_device = [&] {
            for (const std::string& warning : ThresholdFileWarnings(candidates)) {
                report.Warning(warning);
            }
            const OperatorModeFacts& facts = FactsOf(ModeOf(config.settings));
            for (const std::string& warning :
                 SettingsWarnings(config.settings, facts, config_file)) {
                report.Warning(warning);
            }
        };
        // Whatever fails for one device is that device's error: the report
        // goes on to the next one and to the summary.
        std::optional<std::string> error;
        try {
            candidates = InspectThresholdCandidates(plugin, config);
            // Setting up such a device would block the check as well, so that step is skipped.
            // This branch alone does not count as an error, and the settings are still examined.
            if (candidates.holds_start) {
                report.Line("not set up: its threshold file would hold it at start-up");
                without_device();
            } else {
                HostedDevice hosted = SetUpDevice(plugin, config);
                report.Line("device type: " + hosted.device->DeviceType());
                Analyse(hosted, candidates, config_file, report);
            }
        } catch (const HostError& failure) {
            error = ExplainThresholdFileError(candidates, ModeOf(config.settings), failure.what());
        } catch (const std::exception& failure) {
            error = "reading the rules: " +
                    ExplainRulesError(candidates, ModeOf(config.settings), failure.what());
        }
        // Lines gathered before the failure stay in the report, so the error appears after
        // whatever could still be read.
        if (error) {
            report.Line("error: " + *error);
            ++errors;
            without_device();
        }
        report.WriteTo(out);
        warnings += report.warnings();
    }
    // Only a count of one takes the singular, so zero gives "0 errors" and "0 warnings".
    out << "check: " << configs.size() << (configs.size() == 1 ? " device, " : " devices, ")
        << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning" : " warnings") << std::endl;
    // An error outranks any number of warnings.
    if (errors != 0) return kCheckErrors;
    // A run whose reports hold notes but no warnings still ends as kCheckClean.
    return warnings != 0 ? kCheckWarnings : kCheckClean;
}
