// The stand-in host's side of the device base classes: every out-of-line
// operation records its call (see host_runtime.h) and then does the little a
// host must do for the plug-in to run as it would on the controller.

#include <cstdio>

#include <boost/date_time/posix_time/time_formatters.hpp>
#include <string>
#include <utility>

#include "framework/vqt_di_device.h"
#include "host/runtime_state.h"
#include "host/time_stamp.h"

namespace {

using qz::host::HostCall;
using qz::host::detail::Enter;

std::string Text(int value) { return std::to_string(value); }
std::string Text(unsigned value) { return std::to_string(value); }
std::string Text(bool value) { return value ? "true" : "false"; }
std::string Text(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

HostCall Call(const VQTVDevice* device, const char* op, std::vector<std::string> args,
              const unsigned char* bytes = nullptr, unsigned length = 0) {
    HostCall call;
    call.device = device;
    call.op = op;
    call.args = std::move(args);
    if (bytes != nullptr) call.bytes.assign(bytes, bytes + length);
    return call;
}

// Copies the host's own tables of a device from its configuration:
// "alarmLevels" and "alarmThresholds" map alarm ids to numbers, "baoSettings"
// maps signal ids to change-of-value settings.
void LoadHostTables(const Json::Value& config, std::map<std::string, int>& levels,
                    std::map<std::string, float>& thresholds,
                    std::map<std::string, VQTVDevice::BAOSetting>& bao) {
    if (!config.isObject()) return;
    const Json::Value& level_table = config["alarmLevels"];
    if (level_table.isObject()) {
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

ttime_t get_ttime(boost::posix_time::ptime time) {
    Enter(Call(nullptr, "get_ttime", {boost::posix_time::to_simple_string(time)}));
    return qz::host::PackTimeStamp(time);
}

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

void VQTVDevice::Reset() { Enter(Call(this, "Reset", {})); }

bool VQTVDevice::InitV(VQTVDevice* parent, unsigned int data_id, const Json::Value& config) {
    Enter(Call(this, "InitV", {Text(data_id)}));
    data_id_ = data_id;
    parent_id_ = parent != nullptr ? parent->DataId() : 0;
    LoadHostTables(config, alarm_levels_, alarm_thresholds_, bao_settings_);
    return true;
}

bool VQTVDevice::Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                      const Json::Value& config) {
    Enter(Call(this, "Init", {Text(data_id)}));
    controller_ = std::move(controller);
    data_id_ = data_id;
    LoadHostTables(config, alarm_levels_, alarm_thresholds_, bao_settings_);
    return true;
}

bool VQTVDevice::InitSetting(const Json::Value&) {
    Enter(Call(this, "InitSetting", {}));
    online_ = true;
    return true;
}

bool VQTVDevice::IsSupportDevice(const std::string& device_type) const {
    return device_type == device_type_;
}

bool VQTVDevice::SendSP(int type_id, const unsigned char* data, unsigned int length,
                        bool delayed) {
    Enter(Call(this, "SendSP", {Text(type_id), Text(length), Text(delayed)}, data, length));
    return true;
}

bool VQTVDevice::SendDelayData(int type_id) {
    Enter(Call(this, "SendDelayData", {Text(type_id)}));
    return true;
}

bool VQTVDevice::SendDoData(int channel, char level) {
    Enter(Call(this, "SendDoData", {Text(channel), Text(static_cast<int>(level))}));
    return true;
}

int VQTVDevice::ReadDi(int channel) {
    Enter(Call(this, "ReadDi", {Text(channel)}));
    return qz::host::detail::DiLevel(channel);
}

float VQTVDevice::ReadAi(int channel) {
    Enter(Call(this, "ReadAi", {Text(channel)}));
    return 0.0f;
}

float VQTVDevice::Get_SP_Value(unsigned int index, const std::string& name) {
    Enter(Call(this, "Get_SP_Value", {Text(index), name}));
    return 0.0f;
}

bool VQTVDevice::CheckThreshold(const std::string& check_id, const std::string& signal_name,
                                const float& value, int kind) {
    Enter(Call(this, "CheckThreshold", {check_id, signal_name, Text(value), Text(kind)}));
    rule_value queued;
    queued.kind = kind;
    queued.signal_id = check_id;
    queued.signal_name = signal_name;
    queued.value = value;
    rule_values_.push_back(std::move(queued));
    return true;
}

bool VQTVDevice::CheckThresholdBool(int level, const std::string& signal_id,
                                    const std::string& alarm_id, const std::string& text,
                                    const std::string& description, bool active,
                                    unsigned short sequence) {
    Enter(Call(this, "CheckThresholdBool",
               {Text(level), signal_id, alarm_id, text, description, Text(active),
                Text(static_cast<unsigned>(sequence))}));
    qz::host::detail::ApplyAlarmState(this, signal_id, alarm_id, text, description, level, active);
    return true;
}

bool VQTVDevice::CheckAOReport(const std::string& signal_id, float value) {
    Enter(Call(this, "CheckAOReport", {signal_id, Text(value)}));
    return true;
}

bool VQTVDevice::DoBatchCheckThreshold(const std::vector<rule_value>& values) {
    Enter(Call(this, "DoBatchCheckThreshold", {Text(static_cast<unsigned>(values.size()))}));
    return qz::host::detail::TakeAlarmChanged(this);
}

bool VQTVDevice::SaveDeviceHistory(const unsigned char* data, unsigned int length) {
    Enter(Call(this, "SaveDeviceHistory", {Text(length)}, data, length));
    return true;
}

VQTDIDevice::VQTDIDevice() = default;

bool VQTDIDevice::Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                       const Json::Value& config) {
    return VQTVDevice::Init(std::move(controller), data_id, config);
}
