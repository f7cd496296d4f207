#pragma once

// The part of the host's side of the device base classes that every host
// built here shares (vqt_device_base.cpp): construction, Init and InitV with
// the host's own tables taken from the device's configuration, and the
// operations that only answer. Each host defines the other operations, and
// what it does with a setup call, itself.

#include "framework/vqt_device.h"

namespace qz::host::detail {

// Called first by Init and InitV, with the operation's name and the data id
// it was given. The stand-in host records the call there, and throws a fault
// injected for it; the benchmark host does nothing.
void NoteSetupCall(const VQTVDevice& device, const char* op, unsigned int data_id);

}  // namespace qz::host::detail
