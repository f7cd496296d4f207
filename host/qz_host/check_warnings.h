#pragma once

#include <string>
#include <vector>

#include <json/value.h>

#include "host/qz_host/configuration.h"
#include "host/qz_host/plugin_library.h"
#include "unidata/operator_mode.h"

// What `qz-host check` says of settings and files that the device's
// conversions turn into something else than they say. Each text is one
// warning, naming the member or file and what the device takes from it.

// "appSetting" that is not an object; its operator mode, channel and mode
// members that are a boolean, not a number, not an integer or beyond int;
// channels below 0; in the four-band form of "thresholdSetting", band
// values that are not numbers or not finite and levels as the integers
// above. `mode` is the operator mode the settings give.
std::vector<std::string> SettingsWarnings(const Json::Value& settings,
                                          const OperatorModeFacts& mode);

// The threshold file candidates of a device as discovery meets them.
struct ThresholdCandidates {
    std::vector<std::string> warnings;  // links, FIFOs and other files that are not plain
    std::string chosen;                 // the candidate discovery takes, or empty
    bool holds_start = false;           // reading `chosen` waits for a writer (a FIFO)
};

// The candidates of the device's type and of the operator mode its settings
// give, examined before the device is set up. A device that cannot be
// created gives none: setting it up reports that.
ThresholdCandidates InspectThresholdCandidates(const PluginLibrary& plugin,
                                               const DeviceConfig& config);

// Repeated sections and keys of the YAML threshold file that discovery
// takes; nothing for any other file.
std::vector<std::string> ThresholdFileDuplicateWarnings(const ThresholdCandidates& candidates);
