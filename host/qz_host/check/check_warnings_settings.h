#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <json/value.h>

#include "unidata/operator_mode.h"

// What `qz-host check` says of a device's settings: members that are not
// read, and members that the device's conversions turn into something else
// than they say. Each text is one warning, starting with "FILE:LINE:COLUMN: "
// of the member's value in the configuration `config_path` (read by
// ReadJsonDocument), naming the member and what the device takes from it.
//
// - members of the settings, of "appSetting" and, in the form of
//   "thresholdSetting" that `mode` reads, of its entries that are no key of
//   the device or of the engine, with the nearest known key when one is
//   close;
// - an "appSetting" that is not an object;
// - a key of "appSetting" that is a boolean, not a number, not a whole
//   number, outside the bounds of its kind, or read as another number; two
//   inputs on one DI channel;
// - in the four-band form, band values that are not numbers or not finite,
//   and levels as the integers above.
std::vector<std::string> SettingsWarnings(const Json::Value& settings,
                                          const OperatorModeFacts& mode,
                                          const std::string& config_path);

// The DI channel that each input reads, and the member of "appSetting"
// (`app`, read only when it is an object) that gives it: null for the
// default.
struct InputChannel {
    long long channel;
    const Json::Value* member;
};
std::vector<InputChannel> InputChannels(const Json::Value* app);

// The channels of a device checked before.
struct DeviceChannels {
    unsigned data_id;
    std::vector<InputChannel> channels;
};

// The same form, for each input that reads a DI channel that an input of an
// `earlier` device reads too: one contact then gives the supply alarms of
// both. The first such device is named.
std::vector<std::string> SharedChannelWarnings(const Json::Value& settings,
                                               const std::vector<DeviceChannels>& earlier,
                                               const std::string& config_path);

// The same form, for the inputs whose alarm level is not set: each of them
// is in alarm while its contact reads 0. The warning is at the member when it
// is null, at "appSetting" when it lacks the key.
std::vector<std::string> UnsetLevelWarnings(const Json::Value& settings,
                                            const std::string& config_path);

// An input's alarm and recovery delays as the device takes them, and a
// warning, at its member, for each that is longer than an hour.
struct InputDelays {
    long long channel;  // the DI channel the input reads
    long long alarm;
    long long recovery;
    std::vector<std::string> warnings;
};
InputDelays DelaysOf(const Json::Value& settings, std::size_t input,
                     const std::string& config_path);
