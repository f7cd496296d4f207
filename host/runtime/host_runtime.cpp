#include "host/runtime/host_runtime.h"

#include <mutex>
#include <set>
#include <tuple>
#include <utility>

#include "host/runtime/runtime_state.h"

namespace qz::host {
namespace {

// An alarm is identified by its device as well as its two ids, so the same ids on two devices are
// separate alarms.
struct AlarmKey {
    const VQTVDevice* device;
    std::string signal_id;
    std::string alarm_id;
    bool operator<(const AlarmKey& other) const {
        return std::tie(device, signal_id, alarm_id) <
               std::tie(other.device, other.signal_id, other.alarm_id);
    }
};

struct Fault {
    std::string op;
    // Matching calls still to let through before the one that throws.
    unsigned skip;
};

struct State {
    std::mutex mutex;
    bool recording = true;
    std::vector<HostCall> calls;
    std::vector<AlarmEvent> alarm_events;
    std::set<AlarmKey> active_alarms;
    // Devices with an alarm change that TakeAlarmChanged has not yet collected.
    std::set<const VQTVDevice*> changed_devices;
    std::map<int, int> di_levels;
    int default_di_level = 0;
    std::vector<Fault> faults;
    std::function<void(const HostCall&)> call_observer;
    std::function<void(const AlarmEvent&)> alarm_observer;
};

State& state() {
    // Built on first use, so it is ready even for calls made during static initialisation.
    static State instance;
    return instance;
}

// Reaches the host-only members of a device from the host's own code.
struct MemberAccess : VQTVDevice {
    static auto& Levels(VQTVDevice& d) { return d.*(&MemberAccess::alarm_levels_); }
    static auto& Thresholds(VQTVDevice& d) { return d.*(&MemberAccess::alarm_thresholds_); }
    static auto& Bao(VQTVDevice& d) { return d.*(&MemberAccess::bao_settings_); }
    static auto& Rules(const VQTVDevice& d) { return d.*(&MemberAccess::rule_values_); }
    static bool Ready(const VQTVDevice& d) { return d.*(&MemberAccess::data_ready_); }
    static auto Time(const VQTVDevice& d) { return d.*(&MemberAccess::update_time_); }
    static bool Changed(const VQTVDevice& d) { return d.*(&MemberAccess::alarm_changed_); }
    static auto Seq(const VQTVDevice& d) { return d.*(&MemberAccess::threshold_seq_); }
};

}  // namespace

void SetDiLevel(int channel, int level) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().di_levels[channel] = level;
}

void SetDefaultDiLevel(int level) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().default_di_level = level;
}

void SetRecording(bool on) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Turning recording off keeps what was gathered so far.
    state().recording = on;
}

std::vector<HostCall> Calls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Returns a copy, which later calls do not change.
    return state().calls;
}

void ClearCalls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.clear();
}

std::vector<AlarmEvent> AlarmEvents() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().alarm_events;
}

void ClearAlarmEvents() {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Empties the log only; active alarms stay active, and IsAlarmActive still finds them.
    state().alarm_events.clear();
}

bool IsAlarmActive(const VQTVDevice* device, const std::string& signal_id,
                   const std::string& alarm_id) {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().active_alarms.count(AlarmKey{device, signal_id, alarm_id}) != 0;
}

void SetCallObserver(std::function<void(const HostCall&)> observer) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().call_observer = std::move(observer);
}

void SetAlarmObserver(std::function<void(const AlarmEvent&)> observer) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().alarm_observer = std::move(observer);
}

void FailNext(const std::string& op, unsigned skip) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Faults queue up in order. The name must equal the one in the operations table, or the fault
    // never fires.
    state().faults.push_back(Fault{op, skip});
}

void ResetRuntime() {
    std::lock_guard<std::mutex> lock(state().mutex);
    // The fields are reset one by one while the mutex in the same State is held; the two observers
    // stay set.
    State& s = state();
    s.recording = true;
    s.calls.clear();
    s.alarm_events.clear();
    s.active_alarms.clear();
    s.changed_devices.clear();
    s.di_levels.clear();
    s.default_di_level = 0;
    s.faults.clear();
}

// These accessors reach into the device itself, not into State, so they take no lock. Those
// returning a non-const reference let the caller fill the device's tables in place.
std::map<std::string, int>& AlarmLevels(VQTVDevice& device) { return MemberAccess::Levels(device); }
std::map<std::string, float>& AlarmThresholds(VQTVDevice& device) {
    return MemberAccess::Thresholds(device);
}
std::map<std::string, VQTVDevice::BAOSetting>& BaoSettings(VQTVDevice& device) {
    return MemberAccess::Bao(device);
}
const std::vector<rule_value>& RuleValues(const VQTVDevice& device) {
    return MemberAccess::Rules(device);
}
bool DataReady(const VQTVDevice& device) { return MemberAccess::Ready(device); }
boost::posix_time::ptime UpdateTime(const VQTVDevice& device) { return MemberAccess::Time(device); }
bool AlarmChanged(const VQTVDevice& device) { return MemberAccess::Changed(device); }
unsigned short ThresholdSeq(const VQTVDevice& device) { return MemberAccess::Seq(device); }

namespace detail {

// True when Enter would have something to do with such a call: record it, show it, or count it
// towards a fault. The fault check matters with recording off, since skipped calls must still be
// counted.
bool CallWanted(Operation operation) {
    std::lock_guard<std::mutex> lock(state().mutex);
    const State& s = state();
    if (s.recording || s.call_observer) return true;
    for (const auto& fault : s.faults) {
        if (fault.op == OperationName(operation)) return true;
    }
    return false;
}

void Enter(HostCall call) {
    std::function<void(const HostCall&)> observer;
    bool fail = false;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        State& s = state();
        // Only the oldest fault for this operation is looked at, and the loop stops there. With
        // skip 2, two calls lower it to 0 and the third throws. Two faults queued with skip 1 fail
        // the second and the fourth call, as the later one starts counting once the first is gone.
        for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
            if (it->op != call.op) continue;
            if (it->skip == 0) {
                fail = true;
                s.faults.erase(it);
            } else {
                --it->skip;
            }
            break;
        }
        // Set before the call is stored, so both the record and the observer see it.
        call.threw = fail;
        observer = s.call_observer;
        if (s.recording) s.calls.push_back(call);
    }
    if (observer) observer(call);
    // Thrown last, so a failing call has already been recorded and observed.
    if (fail) throw HostFault("injected fault in " + call.op);
}

int DiLevel(int channel) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Uses find because operator[] would add the channel with level 0 and so hide the default from
    // then on.
    auto it = state().di_levels.find(channel);
    return it == state().di_levels.end() ? state().default_di_level : it->second;
}

bool ApplyAlarmState(const VQTVDevice* device, const std::string& signal_id,
                     const std::string& alarm_id, const std::string& text,
                     const std::string& description, int level, bool active) {
    std::function<void(const AlarmEvent&)> observer;
    AlarmEvent event{device, active, signal_id, alarm_id, text, description, level};
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        State& s = state();
        AlarmKey key{device, signal_id, alarm_id};
        bool was_active = s.active_alarms.count(key) != 0;
        // Only a change of state counts: raising an active alarm again, even with another text or
        // level, or clearing an inactive one, leaves no event and returns false.
        if (was_active == active) return false;
        if (active) {
            s.active_alarms.insert(std::move(key));
        } else {
            s.active_alarms.erase(key);
        }
        // Marked whether or not recording is on, so turning recording off does not affect
        // TakeAlarmChanged.
        s.changed_devices.insert(device);
        if (s.recording) s.alarm_events.push_back(event);
        observer = s.alarm_observer;
    }
    if (observer) observer(event);
    return true;
}

bool TakeAlarmChanged(const VQTVDevice* device) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // erase returns how many entries it removed, so asking also resets the mark. Several changes
    // since the last call give one true, and the next call gives false until another change.
    return state().changed_devices.erase(device) != 0;
}

}  // namespace detail
}  // namespace qz::host
