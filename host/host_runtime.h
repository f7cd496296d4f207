#pragma once

// Observation and control of the stand-in host, for tests and for the
// command-line host. Nothing here is part of the host contract in framework/:
// a plug-in never sees these declarations.

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/vqt_device.h"

namespace qz::host {

// The operations of the stand-in host that record their call, by the name
// that HostCall::op carries; each can be made to fail (FailNext).
namespace op {
inline constexpr char kGetTtime[] = "get_ttime";
inline constexpr char kInit[] = "Init";
inline constexpr char kInitV[] = "InitV";
inline constexpr char kReset[] = "Reset";
inline constexpr char kInitSetting[] = "InitSetting";
inline constexpr char kSendSP[] = "SendSP";
inline constexpr char kSendDelayData[] = "SendDelayData";
inline constexpr char kSendDoData[] = "SendDoData";
inline constexpr char kReadDi[] = "ReadDi";
inline constexpr char kReadAi[] = "ReadAi";
inline constexpr char kGetSpValue[] = "Get_SP_Value";
inline constexpr char kCheckThreshold[] = "CheckThreshold";
inline constexpr char kCheckThresholdBool[] = "CheckThresholdBool";
inline constexpr char kCheckAoReport[] = "CheckAOReport";
inline constexpr char kDoBatchCheckThreshold[] = "DoBatchCheckThreshold";
inline constexpr char kSaveDeviceHistory[] = "SaveDeviceHistory";
}  // namespace op

// Every one of them, in the order above.
inline constexpr const char* kOperations[] = {op::kGetTtime,
                                              op::kInit,
                                              op::kInitV,
                                              op::kReset,
                                              op::kInitSetting,
                                              op::kSendSP,
                                              op::kSendDelayData,
                                              op::kSendDoData,
                                              op::kReadDi,
                                              op::kReadAi,
                                              op::kGetSpValue,
                                              op::kCheckThreshold,
                                              op::kCheckThresholdBool,
                                              op::kCheckAoReport,
                                              op::kDoBatchCheckThreshold,
                                              op::kSaveDeviceHistory};

// One call that the plug-in made into the host, with its arguments as text.
struct HostCall {
    const VQTVDevice* device = nullptr;  // null for get_ttime
    std::string op;                      // the operation's name, e.g. "SendSP"
    std::vector<std::string> args;       // every argument, in order, as text
    std::vector<unsigned char> bytes;    // the record for SendSP and SaveDeviceHistory
};

// Where each argument of a recorded call stands in HostCall::args, per
// operation that the plug-in calls: the order of its parameters in
// framework/vqt_device.h. SendSP and SaveDeviceHistory leave out the record
// pointer, whose bytes are in HostCall::bytes.
namespace arg {
namespace get_ttime {
enum : std::size_t { kTime };
}
namespace read_di {
enum : std::size_t { kChannel };
}
namespace send_sp {
enum : std::size_t { kTypeId, kLength, kDelayed };
}
namespace check_threshold {
enum : std::size_t { kCheckId, kSignalName, kValue, kKind };
}
namespace check_threshold_bool {
enum : std::size_t { kLevel, kSignalId, kAlarmId, kText, kDescription, kActive, kSequence };
}
namespace check_ao_report {
enum : std::size_t { kSignalId, kValue };
}
namespace do_batch_check_threshold {
enum : std::size_t { kCount };  // the number of queued rule values
}
namespace save_device_history {
enum : std::size_t { kLength };
}
}  // namespace arg

// A change of state of an alarm in the host's alarm table.
struct AlarmEvent {
    const VQTVDevice* device = nullptr;
    bool raised = false;  // false: cleared
    std::string signal_id;
    std::string alarm_id;
    std::string text;
    std::string description;
    int level = 0;
};

// What an injected fault throws.
class HostFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Level that ReadDi returns for a channel from now on.
void SetDiLevel(int channel, int level);

// Level that ReadDi returns for a channel that SetDiLevel never set (0
// until changed).
void SetDefaultDiLevel(int level);

// Recording of calls is on by default; a long run turns it off to keep
// memory flat. Alarm bookkeeping goes on either way.
void SetRecording(bool on);
std::vector<HostCall> Calls();
void ClearCalls();
std::vector<AlarmEvent> AlarmEvents();
void ClearAlarmEvents();
bool IsAlarmActive(const VQTVDevice* device, const std::string& signal_id,
                   const std::string& alarm_id);

// Called after every recorded call and every alarm event, outside the
// runtime's lock, on the thread that made the call. Empty functions unset.
void SetCallObserver(std::function<void(const HostCall&)> observer);
void SetAlarmObserver(std::function<void(const AlarmEvent&)> observer);

// Makes a later call of the named operation throw HostFault: the call after
// `skip` further calls of that operation. The call is recorded first.
void FailNext(const std::string& op, unsigned skip = 0);

// Back to the state of a new process: no calls, alarms, levels or faults,
// unset channels reading 0.
void ResetRuntime();

// The host's own tables of a device, which a real host fills from its
// configuration (see Init in docs/host-contract.md).
std::map<std::string, int>& AlarmLevels(VQTVDevice& device);
std::map<std::string, float>& AlarmThresholds(VQTVDevice& device);
std::map<std::string, VQTVDevice::BAOSetting>& BaoSettings(VQTVDevice& device);
const std::vector<rule_value>& RuleValues(const VQTVDevice& device);
bool DataReady(const VQTVDevice& device);
boost::posix_time::ptime UpdateTime(const VQTVDevice& device);
bool AlarmChanged(const VQTVDevice& device);
unsigned short ThresholdSeq(const VQTVDevice& device);

}  // namespace qz::host
