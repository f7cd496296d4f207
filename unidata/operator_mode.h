#pragma once

#include <optional>

#include <json/value.h>

// Operator modes that select which rules are loaded and evaluated.
enum OperatorMode : int {
    kModeUnicom = 1,   // analog rules and the driver's own checks
    kModeTelecom = 2,  // no rule of the engine
    kModeMobile = 3,   // comparison rules
    kModeBands = 5,    // four threshold bands per signal
};

// The mode of a device whose settings never gave one.
constexpr int kInitialOperatorMode = kModeUnicom;

// What a mode stores of the threshold file's ALARM entries.
enum class AlarmEntries {
    kIgnored,
    kAlarmIdOnly,  // the text before the first comma
    kWholeValue,   // "<alarm id>,<comparison>"
};

// Which form of "thresholdSetting" a mode reads.
enum class SettingsForm { kNone, kMobile, kBands };

// The rules a round evaluates.
enum class EvaluatedRules { kNone, kAiRules, kAlarmRules, kBands };

// Everything a mode decides, read by the engine and by the tools that
// explain it.
struct OperatorModeFacts {
    int number;                  // the "b_mode" value
    const char* operator_name;   // the operator's folder under ./ini/
    const char* meaning;         // one line for a reader
    bool file_ai;                // stores the threshold file's AI entries
    AlarmEntries file_alarms;    // and its ALARM entries
    SettingsForm settings_form;  // then reads "thresholdSetting" in this form
    EvaluatedRules evaluated;    // the rules each round evaluates
    bool driver_checks;          // the driver's own checks report (the supply alarms)
};

// The modes the engine tells apart, in ascending number.
inline constexpr OperatorModeFacts kOperatorModes[] = {
    {kModeUnicom, "unicom", "unicom: supply alarms and AI rules", true, AlarmEntries::kAlarmIdOnly,
     SettingsForm::kNone, EvaluatedRules::kAiRules, true},
    {kModeTelecom, "telecom", "telecom: no rules of the engine", false, AlarmEntries::kIgnored,
     SettingsForm::kNone, EvaluatedRules::kNone, false},
    {kModeMobile, "mobile", "mobile: ALARM comparison rules", false, AlarmEntries::kWholeValue,
     SettingsForm::kMobile, EvaluatedRules::kAlarmRules, false},
    {kModeBands, "unicom", "four threshold bands per signal", false, AlarmEntries::kIgnored,
     SettingsForm::kBands, EvaluatedRules::kBands, false},
};

// Every other mode (0, 4, 6 and up, negative): the file is read, nothing is
// taken from it and nothing is evaluated. Its number is not used.
inline constexpr OperatorModeFacts kUnknownOperatorMode{0,
                                                        "unicom",
                                                        "unknown: no rules of the engine",
                                                        false,
                                                        AlarmEntries::kIgnored,
                                                        SettingsForm::kNone,
                                                        EvaluatedRules::kNone,
                                                        false};

// The facts of a mode: its entry of kOperatorModes, or kUnknownOperatorMode.
const OperatorModeFacts& FactsOf(int mode);

// Whether kOperatorModes holds the mode.
bool IsKnownOperatorMode(int mode);

// The "appSetting" member that gives the operator mode.
inline constexpr char kOperatorModeKey[] = "b_mode";

// The operator mode given by "appSetting"/kOperatorModeKey, or nothing when the
// settings do not carry one (the device keeps its mode then).
std::optional<int> ReadOperatorMode(const Json::Value& settings);

// The operator's folder under ./ini/ for a mode.
const char* OperatorName(int mode);
