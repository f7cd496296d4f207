#pragma once

#include <string>
#include <vector>

#include <json/value.h>

// One device of a configuration: what a controller knows of it.
struct DeviceConfig {
    unsigned data_id = 0;
    Json::Value settings;  // handed to InitSetting as it stands
    Json::Value host;      // the host's own tables: alarmLevels, alarmThresholds, baoSettings
};

// Reads a configuration: a JSON list of objects with "dataId" (an unsigned
// 32-bit integer, unique), "settings" (an object, default {}) and "host"
// (an object, default {}). Anything else throws HostError(kExitUsage) with
// the file, line and column.
std::vector<DeviceConfig> LoadConfiguration(const std::string& path);
