#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <json/value.h>

#include "framework/vqt_di_device.h"
#include "host/host_runtime.h"
#include "tests/settings/output_lines.h"
#include "unidata/uni_data_device.h"

namespace qz::test {

// The AC unit's record layout: the engine writes only its data id here.
struct __attribute__((packed)) SettingsTestRecord_t {
    std::uint32_t data_id;
    std::uint8_t value[3];
    ttime_t ttime;
};

// The engine with the AC unit's device type and its rule tables open to the
// test, so that InitSetting runs as shipped and the test sees what it stored.
// The stand-in host's state is reset around each device.
class SettingsTestDevice : public UniDataDevice<SettingsTestRecord_t, VQTDIDevice, 9104> {
public:
    explicit SettingsTestDevice(unsigned data_id = 17, const Json::Value& host_config = {}) {
        qz::host::ResetRuntime();
        device_type_ = "qz_ac_pdu";
        Init(std::weak_ptr<VQTController>(), data_id, host_config);
        qz::host::ClearCalls();
    }
    ~SettingsTestDevice() override { qz::host::ResetRuntime(); }

    unsigned char process(char, bool) override { return process_status_; }

    int Mode() const { return b_mode_; }
    void SetMode(int mode) { b_mode_ = mode; }

    // Bytes 0..3 of the record, read as the host's native integer.
    std::uint32_t RecordDataId() const {
        std::uint32_t id;
        std::memcpy(&id, &data_, sizeof id);
        return id;
    }

    AiRules& Ai() { return ai_rules_; }
    AlarmRules& Alarms() { return alarm_rules_; }
    AlarmTexts& AlarmNames() { return alarm_name_; }
    AlarmTexts& AlarmDescriptions() { return alarm_desc_; }
    BandMap& Up() { return up_thresholds_; }
    BandMap& Up2() { return up2_thresholds_; }
    BandMap& Low() { return low_thresholds_; }
    BandMap& Low2() { return low2_thresholds_; }

    // How often the host's own InitSetting ran for this device.
    std::size_t HostInitSettingCalls() const {
        std::size_t count = 0;
        for (const auto& call : qz::host::Calls()) {
            if (call.device == this && call.op == "InitSetting") ++count;
        }
        return count;
    }
};

}  // namespace qz::test
