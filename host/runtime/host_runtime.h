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
#include "host/runtime/host_operations.h"

namespace qz::host {

// One call that the plug-in made into the host, with its arguments as text
// (host_operations.h names them and their positions).
struct HostCall {
    const VQTVDevice* device = nullptr;  // null for get_ttime
    Operation operation = Operation::kGetTtime;
    std::string op;                    // the operation's name, e.g. "SendSP"
    std::vector<std::string> args;     // every argument, in order, as text
    std::vector<unsigned char> bytes;  // the record for SendSP and SaveDeviceHistory
    bool threw = false;                // an injected fault made it throw HostFault
};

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
// `skip` further calls of that operation. The call is recorded, and shown to
// the observer, first, with `threw` set.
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
