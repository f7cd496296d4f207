#pragma once

// The part of the host's side of the device base classes that every host
// built here shares (vqt_device_base.cpp): construction, Init and InitV with
// the host's own tables taken from the device's configuration, the
// operations that only answer, and the queue of CheckThreshold. Each host
// defines the other operations, and what it does with a setup call, itself.

#include <string>
#include <utility>
#include <vector>

#include "framework/vqt_device.h"
#include "host/runtime/host_operations.h"

namespace qz::host::detail {

// Called first by Init and InitV (Operation::kInit, kInitV), with the data
// id it was given. The stand-in host records the call there, and throws a fault
// injected for it; the benchmark host does nothing.
void NoteSetupCall(const VQTVDevice& device, Operation operation, unsigned int data_id);

// Queues one check of CheckThreshold for the host's batch check, as a
// controller does. Inline: the benchmark host runs it inside timed rounds.
inline void QueueRuleValue(std::vector<rule_value>& queue, const std::string& check_id,
                           const std::string& signal_name, float value, int kind) {
    rule_value queued;
    queued.kind = kind;
    queued.signal_id = check_id;
    queued.signal_name = signal_name;
    queued.value = value;
    queue.push_back(std::move(queued));
}

}  // namespace qz::host::detail
