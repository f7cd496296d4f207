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

// Builds the band tables from the four-band form of "thresholdSetting": an
// object whose members each carry "ID", "SignalName" and, per band, its
// value, recovery and level members. Every entry starts out of alarm.
// Anything but an object gives empty tables.
BandTables LoadBandThresholdSettings(const Json::Value& settings);
