#pragma once

// Internal interface between the host's device operations and the runtime's
// process-wide state.

#include <string>

#include "host/runtime/host_runtime.h"

namespace qz::host::detail {

// Records the call (when recording is on), tells the observer, and throws
// HostFault when a fault was injected for this operation; the record and
// the observer see `threw` set.
void Enter(HostCall call);

// Whether Enter would do anything with a call of the operation: recording
// is on, an observer is set, or a fault is injected for it.
bool CallWanted(Operation operation);

int DiLevel(int channel);

// Applies a two-state check to the alarm table; true when the alarm changed.
bool ApplyAlarmState(const VQTVDevice* device, const std::string& signal_id,
                     const std::string& alarm_id, const std::string& text,
                     const std::string& description, int level, bool active);

// True when any alarm of the device changed since the previous call.
bool TakeAlarmChanged(const VQTVDevice* device);

}  // namespace qz::host::detail
