// The stand-in host's side of the device base classes: every out-of-line
// operation records its call (see host_runtime.h) and then does the little a
// host must do for the plug-in to run as it would on the controller.
// Construction, Init and InitV are shared with the benchmark host
// (vqt_device_base.cpp) and record through NoteSetupCall.

#include <array>
#include <cstdio>
#include <type_traits>

#include <boost/date_time/posix_time/time_formatters.hpp>
#include <string>
#include <utility>

#include "framework/vqt_di_device.h"
#include "host/runtime/host_runtime.h"
#include "host/runtime/runtime_state.h"
#include "host/runtime/time_stamp.h"
#include "host/runtime/vqt_device_base.h"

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

// The texts of a call's arguments, as many as host_operations.h declares.
template <qz::host::Operation operation>
using Args = std::array<std::string, qz::host::ArgumentCount(operation)>;

// Hands a call of the plug-in to the runtime. Its texts are made only when a
// record, an observer or an injected fault will see them, so that long runs
// with recording off do not spend their time formatting. make_args returns
// Args<operation>, so a call that records other arguments than the table
// declares does not compile.
template <qz::host::Operation operation, typename MakeArgs>
void Note(const VQTVDevice* device, MakeArgs make_args, const unsigned char* bytes = nullptr,
          unsigned length = 0) {
    static_assert(std::is_same_v<decltype(make_args()), Args<operation>>,
                  "the arguments that host_operations.h declares");
    if (!qz::host::detail::CallWanted(operation)) return;
    HostCall call;
    call.device = device;
    call.operation = operation;
    call.op = qz::host::OperationName(operation);
    for (std::string& text : make_args()) call.args.push_back(std::move(text));
    if (bytes != nullptr) call.bytes.assign(bytes, bytes + length);
    Enter(std::move(call));
}

using qz::host::Operation;

}  // namespace

void qz::host::detail::NoteSetupCall(const VQTVDevice& device, Operation operation,
                                     unsigned int data_id) {
    if (operation == Operation::kInit) {
        Note<Operation::kInit>(&device, [&] { return Args<Operation::kInit>{Text(data_id)}; });
    } else {
        Note<Operation::kInitV>(&device, [&] { return Args<Operation::kInitV>{Text(data_id)}; });
    }
}

ttime_t get_ttime(boost::posix_time::ptime time) {
    Note<Operation::kGetTtime>(nullptr, [&] {
        return Args<Operation::kGetTtime>{boost::posix_time::to_simple_string(time)};
    });
    return qz::host::PackTimeStamp(time);
}

void VQTVDevice::Reset() {
    Note<Operation::kReset>(this, [&] { return Args<Operation::kReset>{}; });
}

bool VQTVDevice::InitSetting(const Json::Value&) {
    Note<Operation::kInitSetting>(this, [&] { return Args<Operation::kInitSetting>{}; });
    online_ = true;
    return true;
}

bool VQTVDevice::SendSP(int type_id, const unsigned char* data, unsigned int length, bool delayed) {
    Note<Operation::kSendSP>(
        this,
        [&] {
            return Args<Operation::kSendSP>{Text(type_id), Text(length), Text(delayed)};
        },
        data, length);
    return true;
}

bool VQTVDevice::SendDelayData(int type_id) {
    Note<Operation::kSendDelayData>(this,
                                    [&] { return Args<Operation::kSendDelayData>{Text(type_id)}; });
    return true;
}

bool VQTVDevice::SendDoData(int channel, char level) {
    Note<Operation::kSendDoData>(this, [&] {
        return Args<Operation::kSendDoData>{Text(channel), Text(static_cast<int>(level))};
    });
    return true;
}

int VQTVDevice::ReadDi(int channel) {
    Note<Operation::kReadDi>(this, [&] { return Args<Operation::kReadDi>{Text(channel)}; });
    return qz::host::detail::DiLevel(channel);
}

float VQTVDevice::ReadAi(int channel) {
    Note<Operation::kReadAi>(this, [&] { return Args<Operation::kReadAi>{Text(channel)}; });
    return 0.0f;
}

float VQTVDevice::Get_SP_Value(unsigned int index, const std::string& name) {
    Note<Operation::kGetSpValue>(this, [&] {
        return Args<Operation::kGetSpValue>{Text(index), name};
    });
    return 0.0f;
}

bool VQTVDevice::CheckThreshold(const std::string& check_id, const std::string& signal_name,
                                const float& value, int kind) {
    Note<Operation::kCheckThreshold>(this, [&] {
        return Args<Operation::kCheckThreshold>{check_id, signal_name, Text(value), Text(kind)};
    });
    qz::host::detail::QueueRuleValue(rule_values_, check_id, signal_name, value, kind);
    return true;
}

bool VQTVDevice::CheckThresholdBool(int level, const std::string& signal_id,
                                    const std::string& alarm_id, const std::string& text,
                                    const std::string& description, bool active,
                                    unsigned short sequence) {
    Note<Operation::kCheckThresholdBool>(this, [&] {
        return Args<Operation::kCheckThresholdBool>{Text(level),
                                                    signal_id,
                                                    alarm_id,
                                                    text,
                                                    description,
                                                    Text(active),
                                                    Text(static_cast<unsigned>(sequence))};
    });
    qz::host::detail::ApplyAlarmState(this, signal_id, alarm_id, text, description, level, active);
    return true;
}

bool VQTVDevice::CheckAOReport(const std::string& signal_id, float value) {
    Note<Operation::kCheckAoReport>(this, [&] {
        return Args<Operation::kCheckAoReport>{signal_id, Text(value)};
    });
    return true;
}

bool VQTVDevice::DoBatchCheckThreshold(const std::vector<rule_value>& values) {
    Note<Operation::kDoBatchCheckThreshold>(this, [&] {
        return Args<Operation::kDoBatchCheckThreshold>{Text(static_cast<unsigned>(values.size()))};
    });
    return qz::host::detail::TakeAlarmChanged(this);
}

bool VQTVDevice::SaveDeviceHistory(const unsigned char* data, unsigned int length) {
    Note<Operation::kSaveDeviceHistory>(
        this, [&] { return Args<Operation::kSaveDeviceHistory>{Text(length)}; }, data, length);
    return true;
}
