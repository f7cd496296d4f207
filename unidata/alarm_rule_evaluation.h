#pragma once

#include <map>
#include <optional>
#include <string>

#include <json/value.h>

#include "framework/vqt_device.h"
#include "unidata/rule_tables.h"

// How a rule compares its value with the threshold.
enum class Comparison { kUpper, kLower, kEqual, kNotEqual };

// The words of the comparisons, matched exactly.
struct ComparisonWord {
    const char* word;
    Comparison comparison;
};
inline constexpr ComparisonWord kComparisonWords[] = {
    {"upper", Comparison::kUpper},
    {"lower", Comparison::kLower},
    {"equal", Comparison::kEqual},
    {"notequal", Comparison::kNotEqual},
};

// The comparison a word names, or nothing for any other word.
std::optional<Comparison> ComparisonOf(const std::string& word);

// A rule as the evaluation reads it: the data name is the key up to its
// first "_" (the whole key without one); the value "<alarm id>,<comparison>"
// splits at its first comma, and each part is the whole value without one.
struct AlarmRuleParts {
    std::string data_name;
    std::string alarm_id;
    std::string comparison_word;
};
AlarmRuleParts SplitAlarmRule(const std::string& key, const std::string& value);

// Mode 3: compares the value of every rule's data name with the threshold
// the host holds for its alarm id ("upper", "lower", "equal", "notequal") and
// hands the outcome to the host's two-state alarm check, with the level, the
// signal name and the description followed by the value. Every rule logs one
// line first; a rule with level 0, a value that is missing or not a number
// (booleans count as 0 and 1), or an unknown word goes no further.
void EvaluateAlarmRules(const AlarmRules& rules, Json::Value& json_data,
                        std::map<std::string, int>& alarm_levels,
                        std::map<std::string, float>& alarm_thresholds, AlarmTexts& alarm_names,
                        AlarmTexts& alarm_descriptions, VQTVDevice& host);
