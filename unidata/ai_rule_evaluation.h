#pragma once

#include <map>
#include <string>

#include <json/value.h>

#include "framework/vqt_device.h"
#include "unidata/rule_tables.h"

using BaoSettings = std::map<std::string, VQTVDevice::BAOSetting>;

// The id of the host's threshold check for a signal id: the 4th character
// becomes '6' and the 9th '1'. The id must have at least 9 characters.
std::string CheckIdOf(const std::string& signal_id);

// Mode 1: hands every analog value that has a rule to the host's threshold
// check and reports it on change. A value that is missing or not a number
// (booleans count as 0 and 1) is passed over, as is a rule whose signal id is
// too short for a check id. A missing value leaves a null member behind.
void EvaluateAiRules(const AiRules& rules, Json::Value& json_data, BaoSettings& bao_settings,
                     VQTVDevice& host);

// Change-of-value reporting of one value under the setting of `signal_id`;
// a signal without a setting starts from a copy of the setting stored under
// `fallback_id`. Reports through the host and returns true when a report was
// due: the value moved by more than the absolute change or the percentage of
// the last reported value, or the period has passed.
bool ReportOnChange(const std::string& fallback_id, const std::string& signal_id, float value,
                    BaoSettings& bao_settings, VQTVDevice& host);
