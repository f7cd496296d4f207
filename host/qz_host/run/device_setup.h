#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/vqt_di_device.h"
#include "host/qz_host/run/configuration.h"
#include "host/qz_host/run/plugin_library.h"

// A device of the plug-in as the controller holds it.
struct HostedDevice {
    DeviceConfig config;
    std::unique_ptr<VQTDIDevice> device;
    bool init_setting_result = false;
};

// Creates the device and initialises it as a controller does: Init under no
// controller with the data id and the host's own tables, then InitSetting
// with the device's settings. An exception from either throws
// HostError(kExitDeviceSetup) with the data id and the exception's message,
// an error of the threshold file's reader in the form of
// threshold_file_error.h.
// `created` learns of the device before its first host call.
HostedDevice SetUpDevice(const PluginLibrary& plugin, const DeviceConfig& config,
                         const std::function<void(const VQTVDevice&)>& created = {});
