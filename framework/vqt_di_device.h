#pragma once

#include "framework/vqt_device.h"

// Host base of devices that sample digital inputs. The host polls such a
// device by calling process once per round.
class QZ_HOST_API VQTDIDevice : public VQTVDevice {
public:
    VQTDIDevice();
    ~VQTDIDevice() override {}

    bool Init(std::weak_ptr<VQTController> controller, unsigned int data_id,
              const Json::Value& config) override;

    // One poll round. The result is the host's status byte.
    virtual unsigned char process(char command, bool force) = 0;
};
