/*
 * Creates one plug-in device and runs Init and then InitSetting on it, turning an exception on the
 * way into a HostError that names the data id and the step. `step` is moved on before each host
 * call, so the handlers know how far the setup had come.
 */
#include "host/qz_host/run/device_setup.h"

#include <exception>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/threshold_file_error.h"

namespace {

[[noreturn]] void Fail(unsigned data_id, const char* step, const std::string& message) {
    throw HostError(kExitDeviceSetup,
                    "device " + std::to_string(data_id) + ": " + step + " failed: " + message);
}

}  // namespace

HostedDevice SetUpDevice(const PluginLibrary& plugin, const DeviceConfig& config,
                         const std::function<void(const VQTVDevice&)>& created) {
    HostedDevice hosted;
    hosted.config = config;
    const char* step = "create";
    try {
        hosted.device = plugin.CreateDevice();
        // An exception from the callback is reported under "create", as the step has not moved on
        // yet.
        if (created) created(*hosted.device);
        step = "Init";
        hosted.device->Init(std::weak_ptr<VQTController>(), config.data_id, config.host);
        step = "InitSetting";
        // A false result is no failure here; it is kept for the caller to judge.
        hosted.init_setting_result = hosted.device->InitSetting(config.settings);
    } catch (const std::exception& error) {
        // An error of the threshold file's reader is named with the file.
        const bool init_setting = std::string(step) == "InitSetting";
        // DeviceType can be called in this case, because the step is "InitSetting" only once the
        // device exists.
        Fail(config.data_id, step,
             init_setting
                 ? LocatedInitSettingError(config, hosted.device->DeviceType(), error.what())
                 : std::string(error.what()));
    } catch (...) {
        Fail(config.data_id, step, "an exception that is not a std::exception");
    }
    return hosted;
}
