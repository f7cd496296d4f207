#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>

// Data name to (signal id, signal name): analog rules, evaluated in mode 1.
using AiRules = std::map<std::string, std::pair<std::string, std::string>>;

// Rule key ("<data name>_<suffix>") to "<alarm id>,<comparison>": comparison
// rules, evaluated in mode 3. Mode 1 keeps the alarm id alone.
using AlarmRules = std::map<std::string, std::string>;

// Alarm id to signal name, and alarm id to description prefix (mode 3).
using AlarmTexts = std::map<std::string, std::string>;

// One threshold band of one signal: alarm id, threshold, recovery value,
// alarm state, alarm level.
using BandEntry = std::tuple<std::string, float, float, bool, int>;
enum BandField { kBandAlarmId, kBandThreshold, kBandRecovery, kBandActive, kBandLevel };

// Signal name to its entry in one band.
using BandMap = std::map<std::string, BandEntry>;
