#include "host/qz_host/run/device_setup.h"

#include <exception>

#include "host/qz_host/run/errors.h"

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
        if (created) created(*hosted.device);
        step = "Init";
        hosted.device->Init(std::weak_ptr<VQTController>(), config.data_id, config.host);
        step = "InitSetting";
        hosted.init_setting_result = hosted.device->InitSetting(config.settings);
    } catch (const std::exception& error) {
        Fail(config.data_id, step, error.what());
    } catch (...) {
        Fail(config.data_id, step, "an exception that is not a std::exception");
    }
    return hosted;
}
