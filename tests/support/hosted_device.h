#pragma once

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "framework/vqt_di_device.h"
#include "host/runtime/host_runtime.h"

namespace qz::test {

// A QZ_AC_PDU from the loaded plug-in, initialised by the host as a
// controller does (Init with its data id and the host's own configuration),
// with the stand-in host's state reset around it. Settings are the caller's.
class HostedDevice {
public:
    explicit HostedDevice(unsigned data_id = 17, const Json::Value& host_config = Json::Value());
    ~HostedDevice();

    VQTDIDevice& operator*() const { return *device_; }
    VQTDIDevice* operator->() const { return device_.get(); }
    VQTDIDevice* get() const { return device_.get(); }

    // The calls this device made since the last Clear, optionally only those
    // of one operation.
    std::vector<qz::host::HostCall> Calls(const std::string& op = std::string()) const;
    void Clear() const;

private:
    std::unique_ptr<VQTDIDevice> device_;
};

// The calls of the stand-in host made by `device` (get_ttime included, which
// names no device), optionally only those of one operation.
std::vector<qz::host::HostCall> CallsOf(const VQTVDevice& device, const std::string& op = "");

// Parses a JSON text; fails the test program on a syntax error.
Json::Value ParseJson(const std::string& text);

}  // namespace qz::test
