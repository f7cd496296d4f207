/*
 * Sets a device up from its configuration. Init and InitV first report the call through
 * NoteSetupCall, then store the data id and copy the host's tables into the device, so a fault
 * thrown by the report leaves the device's fields as they were. Init also keeps the controller,
 * while InitV takes the parent's id instead.
 */
#include "host/runtime/vqt_device_base.h"

#include <map>
#include <string>
#include <utility>

#include "framework/vqt_di_device.h"
#include "host/runtime/host_runtime.h"

namespace {

// Copies the host's own tables of a device from its configuration:
// "alarmLevels" and "alarmThresholds" map alarm ids to numbers, "baoSettings"
// maps signal ids to change-of-value settings.
void LoadHostTables(const Json::Value& config, std::map<std::string, int>& levels,
                    std::map<std::string, float>& thresholds,
                    std::map<std::string, VQTVDevice::BAOSetting>& bao) {
    // A configuration that is not an object, null included, leaves the three tables as they are.
    if (!config.isObject()) return;
    const Json::Value& level_table = config["alarmLevels"];
    if (level_table.isObject()) {
        // Entries are assigned by id, so a second setup overwrites matching ids and keeps those
        // the new configuration lacks. A value that jsoncpp cannot convert to a number throws,
        // with earlier entries already stored.
        for (const auto& id : level_table.getMemberNames()) levels[id] = level_table[id].asInt();
    }
    const Json::Value& threshold_table = config["alarmThresholds"];
    if (threshold_table.isObject()) {
        for (const auto& id : threshold_table.getMemberNames()) {
            thresholds[id] = threshold_table[id].asFloat();
        }
    }
    const Json::Value& bao_table = config["baoSettings"];
    if (bao_table.isObject()) {
        for (const auto& id : bao_table.getMemberNames()) {
            const Json::Value& entry = bao_table[id];
            VQTVDevice::BAOSetting setting{};
            // The presence of the key enables a limit, not its value: {"absolute": 0} gives
            // absolute_enabled true with a change of 0, while a missing key gives false and 0.
            setting.absolute_enabled = entry.isMember("absolute");
            setting.absolute_change = entry.get("absolute", 0.0).asFloat();
            setting.percentage_enabled = entry.isMember("percentage");
            setting.percentage = entry.get("percentage", 0.0).asFloat();
            setting.period_enabled = entry.isMember("periodMinutes");
            setting.period_minutes = entry.get("periodMinutes", 0.0).asFloat();
            setting.last_report_time = entry.get("lastReportTime", 0u).asUInt();
            setting.last_reported_value = entry.get("lastReportedValue", 0.0).asFloat();
            bao[id] = setting;
        }
    }
}

}  // namespace

VQTVDevice::VQTVDevice()
    : threshold_seq_(0),
      poll_count_(0),
      fail_count_(0),
      data_ready_(false),
      parent_id_(0),
      online_(false),
      alarm_changed_(false),
      comm_state_(0),
      last_send_time_(0),
      process_status_(0) {}

int VQTVDevice::DeviceIoControl(int, const void*, int, void*, int, int&) { return -2; }

bool VQTVDevice::InitV(VQTVDevice* parent, unsigned int data_id, const Json::Value& config) {
    qz::host::detail::NoteSetupCall(*this, qz::host::Operation::kInitV, data_id);
    data_id_ = data_id;
    // Without a parent the id is 0, the same value the constructor sets.
    parent_id_ = parent != nullptr ? parent->DataId() : 0;
    LoadHostTables(config, alarm_levels_, alarm_thresholds_, bao_settings_);
    return true;
}

bool VQTVDevice::Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                      const Json::Value& config) {
    qz::host::detail::NoteSetupCall(*this, qz::host::Operation::kInit, data_id);
    // A weak pointer: the device does not keep its controller alive.
    controller_ = std::move(controller);
    data_id_ = data_id;
    LoadHostTables(config, alarm_levels_, alarm_thresholds_, bao_settings_);
    return true;
}

bool VQTVDevice::IsSupportDevice(const std::string& device_type) const {
    return device_type == device_type_;
}

VQTDIDevice::VQTDIDevice() = default;

bool VQTDIDevice::Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                       const Json::Value& config) {
    // The qualified name bypasses virtual dispatch; a plain Init call would come back here without
    // end.
    return VQTVDevice::Init(std::move(controller), data_id, config);
}
