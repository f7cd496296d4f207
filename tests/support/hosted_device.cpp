#include "tests/support/hosted_device.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <json/reader.h>

#include "tests/support/plugin_library.h"

namespace qz::test {

HostedDevice::HostedDevice(unsigned data_id, const Json::Value& host_config) {
    qz::host::ResetRuntime();
    device_ = PluginLibrary::Get().CreateDevice();
    device_->Init(std::weak_ptr<VQTController>(), data_id, host_config);
    // Drops what was recorded during Init, so the first Calls of a test starts with the test's own
    // actions.
    qz::host::ClearCalls();
}

HostedDevice::~HostedDevice() {
    // Left to itself the member would be destroyed after this body, and host calls from its
    // destructor would outlast the reset.
    device_.reset();
    qz::host::ResetRuntime();
}

std::vector<qz::host::HostCall> HostedDevice::Calls(const std::string& op) const {
    return CallsOf(*device_, op);
}

// The record is the host's, so the calls of other devices go as well.
void HostedDevice::Clear() const { qz::host::ClearCalls(); }

std::vector<qz::host::HostCall> CallsOf(const VQTVDevice& device, const std::string& op) {
    std::vector<qz::host::HostCall> mine;
    for (auto& call : qz::host::Calls()) {
        if (call.device != nullptr && call.device != &device) continue;
        if (!op.empty() && call.op != op) continue;
        mine.push_back(std::move(call));
    }
    return mine;
}

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(builder, in, &value, &errors)) {
        throw std::invalid_argument("bad JSON in test: " + errors);
    }
    return value;
}

}  // namespace qz::test
