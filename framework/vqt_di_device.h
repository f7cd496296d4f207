#pragma once

#include "framework/vqt_device.h"

// Host base of devices that sample digital inputs. The host polls such a
// device by calling process once per round (order and threads:
// device_interface.h).
class QZ_HOST_API VQTDIDevice : public VQTVDevice {
public:
    // The host's; runs inside create(), and an exception passes through it.
    VQTDIDevice();
    ~VQTDIDevice() override {}

    // The host's initialisation of a DI device; see VQTVDevice::Init.
    bool Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
              const Json::Value& config) override;

    // One poll round. The result is the host's status byte. Called by the
    // host's poll thread once per round after InitSetting; a host
    // operation's exception passes through and ends the round there.
    virtual unsigned char process(char command, bool force) = 0;
};
