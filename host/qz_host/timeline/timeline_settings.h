#pragma once

#include <array>

#include <json/value.h>

#include "host/qz_host/timeline/timeline_model.h"

// What a timeline's titles say of a device: its operator mode and, per
// input, the channel, alarm level and delays, as the device takes them from
// the settings handed to InitSetting.
struct DeviceSettingsFacts {
    int operator_mode = 0;
    std::array<InputSettings, kTimelineInputs> inputs;
};

// Throws TimelineError for settings the device could not have taken (a
// member that holds an array or an object).
DeviceSettingsFacts ReadDeviceSettings(const Json::Value& settings);
