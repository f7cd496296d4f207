// The stand-in host's side of the device base classes: every out-of-line
// operation records its call (see host_runtime.h) and then does the little a
// host must do for the plug-in to run as it would on the controller.
// Construction, Init and InitV are shared with the benchmark host
// (vqt_device_base.cpp) and record through NoteSetupCall.

#include <cstdio>

#include <boost/date_time/posix_time/time_formatters.hpp>
#include <string>
#include <utility>

#include "framework/vqt_di_device.h"
#include "host/host_runtime.h"
#include "host/runtime_state.h"
#include "host/time_stamp.h"
#include "host/vqt_device_base.h"

namespace {

using qz::host::HostCall;
using qz::host::detail::Enter;

std::string Text(int value) { return std::to_string(value); }
std::string Text(unsigned value) { return std::to_string(value); }
// A pointer converts to bool, so a string literal passed to Text would come out as "true".
std::string Text(bool value) { return value ? "true" : "false"; }
std::string Text(float value) {
    char buffer[32];
    // Nine significant digits are enough to read the same float back: 0.1f becomes "0.100000001".
    // The longest results fit the buffer with room to spare.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

using Args = std::vector<std::string>;

// Hands a call of the plug-in to the runtime. Its texts are made only when a
// record, an observer or an injected fault will see them, so that long runs
// with recording off do not spend their time formatting.
template <typename MakeArgs>
void Note(const VQTVDevice* device, const char* op, MakeArgs make_args,
          const unsigned char* bytes = nullptr, unsigned length = 0) {
    // Leaving here skips the copy of the bytes as well as the texts.
    if (!qz::host::detail::CallWanted(op)) return;
    HostCall call;
    call.device = device;
    call.op = op;
    // The callers' lambdas capture by reference, which holds because they run here, before Note
    // returns.
    call.args = make_args();
    // A null pointer leaves the bytes empty whatever the length says.
    if (bytes != nullptr) call.bytes.assign(bytes, bytes + length);
    // Enter throws for an injected fault, so whatever an operation does after Note is then
    // skipped.
    Enter(std::move(call));
}

}  // namespace

void qz::host::detail::NoteSetupCall(const VQTVDevice& device, const char* op,
                                     unsigned int data_id) {
    Note(&device, op, [&] { return Args{Text(data_id)}; });
}

ttime_t get_ttime(boost::posix_time::ptime time) {
    // A free function has no device, so the call carries null. A special time is still recorded as
    // text, although the stamp returned for it is all zeros.
    Note(nullptr, qz::host::op::kGetTtime,
         [&] { return Args{boost::posix_time::to_simple_string(time)}; });
    return qz::host::PackTimeStamp(time);
}

void VQTVDevice::Reset() {
    // No field of the device changes here: online_ and the queued rule values stay as they were.
    Note(this, qz::host::op::kReset, [&] { return Args{}; });
}

bool VQTVDevice::InitSetting(const Json::Value&) {
    Note(this, qz::host::op::kInitSetting, [&] { return Args{}; });
    // Set only after Note, so an injected fault leaves the device's online state unchanged.
    online_ = true;
    return true;
}

bool VQTVDevice::SendSP(int type_id, const unsigned char* data, unsigned int length, bool delayed) {
    Note(
        this, qz::host::op::kSendSP,
        [&] {
            // The length is recorded as text too, so it stays visible when data is null and no
            // bytes are copied.
            return Args{Text(type_id), Text(length), Text(delayed)};
        },
        data, length);
    return true;
}

bool VQTVDevice::SendDelayData(int type_id) {
    Note(this, qz::host::op::kSendDelayData, [&] { return Args{Text(type_id)}; });
    return true;
}

bool VQTVDevice::SendDoData(int channel, char level) {
    Note(this, qz::host::op::kSendDoData, [&] {
        // The level is recorded as a number, not a character: 1 gives "1", while '1' gives "49".
        return Args{Text(channel), Text(static_cast<int>(level))};
    });
    return true;
}

int VQTVDevice::ReadDi(int channel) {
    Note(this, qz::host::op::kReadDi, [&] { return Args{Text(channel)}; });
    // The level is looked up by channel alone, so devices reading the same channel share it.
    return qz::host::detail::DiLevel(channel);
}

float VQTVDevice::ReadAi(int channel) {
    Note(this, qz::host::op::kReadAi, [&] { return Args{Text(channel)}; });
    return 0.0f;
}

float VQTVDevice::Get_SP_Value(unsigned int index, const std::string& name) {
    Note(this, qz::host::op::kGetSpValue, [&] { return Args{Text(index), name}; });
    return 0.0f;
}

bool VQTVDevice::CheckThreshold(const std::string& check_id, const std::string& signal_name,
                                const float& value, int kind) {
    Note(this, qz::host::op::kCheckThreshold, [&] {
        return Args{check_id, signal_name, Text(value), Text(kind)};
    });
    // Only queues the check; no alarm changes here. Repeated checks of one id each add an entry.
    qz::host::detail::QueueRuleValue(rule_values_, check_id, signal_name, value, kind);
    return true;
}

bool VQTVDevice::CheckThresholdBool(int level, const std::string& signal_id,
                                    const std::string& alarm_id, const std::string& text,
                                    const std::string& description, bool active,
                                    unsigned short sequence) {
    Note(this, qz::host::op::kCheckThresholdBool, [&] {
        return Args{Text(level),
                    signal_id,
                    alarm_id,
                    text,
                    description,
                    Text(active),
                    Text(static_cast<unsigned>(sequence))};
    });
    // The level moves from first to sixth place. The four strings are adjacent and of one type, so
    // a swap would still compile. The result, whether the alarm changed, is dropped here;
    // DoBatchCheckThreshold picks the change up later. The sequence is only recorded.
    qz::host::detail::ApplyAlarmState(this, signal_id, alarm_id, text, description, level, active);
    return true;
}

bool VQTVDevice::CheckAOReport(const std::string& signal_id, float value) {
    Note(this, qz::host::op::kCheckAoReport, [&] { return Args{signal_id, Text(value)}; });
    return true;
}

bool VQTVDevice::DoBatchCheckThreshold(const std::vector<rule_value>& values) {
    Note(this, qz::host::op::kDoBatchCheckThreshold,
         [&] { return Args{Text(static_cast<unsigned>(values.size()))}; });
    // The answer does not depend on the values, which are only counted. It reports alarm changes
    // once: after CheckThresholdBool changes an alarm, the first call gives true and the next
    // false. A fault thrown by Note leaves the change for the next call.
    return qz::host::detail::TakeAlarmChanged(this);
}

bool VQTVDevice::SaveDeviceHistory(const unsigned char* data, unsigned int length) {
    Note(
        this, qz::host::op::kSaveDeviceHistory, [&] { return Args{Text(length)}; }, data, length);
    return true;
}
