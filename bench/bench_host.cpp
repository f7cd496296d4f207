// A host that does the least a controller must do for the plug-in to run:
// it reads DI levels from a table, copies what the engine queues, and keeps
// the host tables of a device that its configuration names. Nothing is
// recorded, so a benchmark times the plug-in and not a test double.

#include "bench/bench_host.h"

#include <array>
#include <utility>

#include "framework/vqt_di_device.h"
#include "host/time_stamp.h"

namespace {

std::array<int, 16> di_levels{};

void LoadHostTables(const Json::Value& config, std::map<std::string, int>& levels,
                    std::map<std::string, float>& thresholds) {
    if (!config.isObject()) return;
    const Json::Value& level_table = config["alarmLevels"];
    for (auto it = level_table.begin(); it != level_table.end(); ++it) {
        levels[it.name()] = it->asInt();
    }
    const Json::Value& threshold_table = config["alarmThresholds"];
    for (auto it = threshold_table.begin(); it != threshold_table.end(); ++it) {
        thresholds[it.name()] = it->asFloat();
    }
}

}  // namespace

namespace qz::bench {

void SetDiLevel(int channel, int level) {
    di_levels[static_cast<std::size_t>(channel) % di_levels.size()] = level;
}

}  // namespace qz::bench

ttime_t get_ttime(boost::posix_time::ptime time) {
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

void VQTVDevice::Reset() {}

bool VQTVDevice::InitV(VQTVDevice* parent, unsigned int data_id, const Json::Value& config) {
    data_id_ = data_id;
    parent_id_ = parent != nullptr ? parent->DataId() : 0;
    LoadHostTables(config, alarm_levels_, alarm_thresholds_);
    return true;
}

bool VQTVDevice::Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                      const Json::Value& config) {
    controller_ = std::move(controller);
    data_id_ = data_id;
    LoadHostTables(config, alarm_levels_, alarm_thresholds_);
    return true;
}

bool VQTVDevice::InitSetting(const Json::Value&) {
    online_ = true;
    return true;
}

bool VQTVDevice::IsSupportDevice(const std::string& device_type) const {
    return device_type == device_type_;
}

bool VQTVDevice::SendSP(int, const unsigned char*, unsigned int, bool) { return true; }
bool VQTVDevice::SendDelayData(int) { return true; }
bool VQTVDevice::SendDoData(int, char) { return true; }

int VQTVDevice::ReadDi(int channel) {
    return di_levels[static_cast<std::size_t>(channel) % di_levels.size()];
}

float VQTVDevice::ReadAi(int) { return 0.0f; }
float VQTVDevice::Get_SP_Value(unsigned int, const std::string&) { return 0.0f; }

// Queued for the batch check, as a controller does.
bool VQTVDevice::CheckThreshold(const std::string& check_id, const std::string& signal_name,
                                const float& value, int kind) {
    rule_value queued;
    queued.kind = kind;
    queued.signal_id = check_id;
    queued.signal_name = signal_name;
    queued.value = value;
    rule_values_.push_back(std::move(queued));
    return true;
}

bool VQTVDevice::CheckThresholdBool(int, const std::string&, const std::string&, const std::string&,
                                    const std::string&, bool, unsigned short) {
    return true;
}

bool VQTVDevice::CheckAOReport(const std::string&, float) { return true; }
bool VQTVDevice::DoBatchCheckThreshold(const std::vector<rule_value>&) { return false; }
bool VQTVDevice::SaveDeviceHistory(const unsigned char*, unsigned int) { return true; }

VQTDIDevice::VQTDIDevice() = default;

bool VQTDIDevice::Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
                       const Json::Value& config) {
    return VQTVDevice::Init(std::move(controller), data_id, config);
}
