// A host that does the least a controller must do for the plug-in to run:
// it reads DI levels from a table and copies what the engine queues.
// Construction, Init and InitV, which keep the host tables of a device that
// its configuration names, are the stand-in host's (host/runtime/vqt_device_base.cpp).
// Nothing is recorded, so a benchmark times the plug-in and not a test
// double.

#include "bench/bench_host.h"

#include <array>
#include <utility>

#include "framework/vqt_di_device.h"
#include "host/runtime/time_stamp.h"
#include "host/runtime/vqt_device_base.h"

namespace {

std::array<int, 16> di_levels{};

}  // namespace

namespace qz::bench {

void SetDiLevel(int channel, int level) {
    di_levels[static_cast<std::size_t>(channel) % di_levels.size()] = level;
}

}  // namespace qz::bench

void qz::host::detail::NoteSetupCall(const VQTVDevice&, Operation, unsigned int) {}

ttime_t get_ttime(boost::posix_time::ptime time) { return qz::host::PackTimeStamp(time); }

void VQTVDevice::Reset() {}

bool VQTVDevice::InitSetting(const Json::Value&) {
    online_ = true;
    return true;
}

bool VQTVDevice::SendSP(int, const unsigned char*, unsigned int, bool) { return true; }
bool VQTVDevice::SendDelayData(int) { return true; }
bool VQTVDevice::SendDoData(int, char) { return true; }

int VQTVDevice::ReadDi(int channel) {
    return di_levels[static_cast<std::size_t>(channel) % di_levels.size()];
}

float VQTVDevice::ReadAi(int) { return 0.0f; }
float VQTVDevice::Get_SP_Value(unsigned int, const std::string&) { return 0.0f; }

bool VQTVDevice::CheckThreshold(const std::string& check_id, const std::string& signal_name,
                                const float& value, int kind) {
    qz::host::detail::QueueRuleValue(rule_values_, check_id, signal_name, value, kind);
    return true;
}

bool VQTVDevice::CheckThresholdBool(int, const std::string&, const std::string&, const std::string&,
                                    const std::string&, bool, unsigned short) {
    return true;
}

bool VQTVDevice::CheckAOReport(const std::string&, float) { return true; }
bool VQTVDevice::DoBatchCheckThreshold(const std::vector<rule_value>&) { return false; }
bool VQTVDevice::SaveDeviceHistory(const unsigned char*, unsigned int) { return true; }
