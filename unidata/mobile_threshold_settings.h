#pragma once

#include <map>
#include <string>

#include <json/value.h>

#include "unidata/rule_tables.h"

// The members of an entry of the mobile form: the signal's name, and the
// parts of the alarm's description in their order, each with the line
// logged when it is missing.
inline constexpr char kMobileSignalNameKey[] = "SignalName";
struct MobileDescriptionPart {
    const char* key;
    const char* missing;
};
inline constexpr MobileDescriptionPart kMobileDescriptionParts[] = {
    {"NMAlarmID", " NMAlarmID is missing"},
    {"ID", " ID is missing"},
    {"SignalNumber", " SignalNumber is missing"},
};

// Reads the mobile form of "thresholdSetting": per alarm id an object with
// the optional members "SignalName", "NMAlarmID", "ID" and "SignalNumber".
// Stores the signal name and the description "<NMAlarmID>;<ID>;<SignalNumber>;"
// per id, logging each id with the level and threshold the host holds for it
// (an id the host lacks is added to its tables with 0). Earlier ids stay.
void LoadMobileThresholdSettings(const Json::Value& settings, unsigned data_id,
                                 AlarmTexts& alarm_names, AlarmTexts& alarm_descriptions,
                                 std::map<std::string, int>& alarm_levels,
                                 std::map<std::string, float>& alarm_thresholds);
