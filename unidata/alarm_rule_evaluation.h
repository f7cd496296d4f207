#pragma once

#include <map>
#include <string>

#include <json/value.h>

#include "framework/vqt_device.h"
#include "unidata/rule_tables.h"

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
