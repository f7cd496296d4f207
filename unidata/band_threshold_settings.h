#pragma once

#include <json/value.h>

#include "unidata/rule_tables.h"

// The four threshold bands of every signal: two upper, two lower.
struct BandTables {
    BandMap up;
    BandMap up2;
    BandMap low;
    BandMap low2;
};

// The members of "thresholdSetting" that give one band of an entry.
struct BandMembers {
    const char* band;          // its name for a reader
    BandMap BandTables::*map;  // where its entries are loaded
    bool upper;                // a value above its threshold is in alarm
    const char* value;
    const char* recovery;
    const char* level;
    const char* id_suffix;  // appended to the entry's "ID" for the band's alarm id
};

// The members of an entry that name it: the stem of its bands' alarm ids
// and its signal. An entry without either loads no band.
inline constexpr char kBandEntryIdKey[] = "ID";
inline constexpr char kBandEntrySignalKey[] = "SignalName";

// The bands in the order of BandTables: up, up2, low, low2.
inline constexpr BandMembers kBandMembers[] = {
    {"up", &BandTables::up, true, "UpValue", "UpReconverValue", "UpAlarmLevel", "001"},
    {"up2", &BandTables::up2, true, "Up2Value", "Up2ReconverValue", "Up2AlarmLevel", "002"},
    {"low", &BandTables::low, false, "LowValue", "LowReconverValue", "LowAlarmLevel", "003"},
    {"low2", &BandTables::low2, false, "Low2Value", "Low2ReconverValue", "Low2AlarmLevel", "004"},
};

// Builds the band tables from the four-band form of "thresholdSetting": an
// object whose members each carry "ID", "SignalName" and, per band, its
// value, recovery and level members. Every entry starts out of alarm.
// Anything but an object gives empty tables.
BandTables LoadBandThresholdSettings(const Json::Value& settings);
