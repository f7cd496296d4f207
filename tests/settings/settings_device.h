#pragma once

#include <cstdint>
#include <memory>

#include <json/value.h>

#include "host/runtime/host_runtime.h"
#include "tests/settings/output_lines.h"
#include "tests/support/engine_probe.h"
#include "tests/support/hosted_device.h"

namespace qz::test {

// The AC unit's record layout: the engine writes only its data id here.
struct __attribute__((packed)) SettingsTestRecord_t {
    std::uint32_t data_id;
    std::uint8_t value[3];
    ttime_t ttime;
};

// The engine with the AC unit's device type, initialised by the host as a
// controller does, so that InitSetting runs as shipped and the test sees
// what it stored. The stand-in host's state is reset around each device.
class SettingsTestDevice : public EngineProbe<SettingsTestRecord_t, 9104> {
public:
    explicit SettingsTestDevice(unsigned data_id = 17, const Json::Value& host_config = {})
        : EngineProbe("qz_ac_pdu") {
        qz::host::ResetRuntime();
        Init(std::weak_ptr<VQTController>(), data_id, host_config);
        qz::host::ClearCalls();
    }
    ~SettingsTestDevice() override { qz::host::ResetRuntime(); }

    // How often the host's own InitSetting ran for this device.
    std::size_t HostInitSettingCalls() const { return CallsOf(*this, "InitSetting").size(); }
};

}  // namespace qz::test
