#pragma once

#include "framework/provider.h"

// Creates AC distribution unit devices.
class QZ_AC_PDUProvider : public VQTDIDeviceProvider {
public:
    ~QZ_AC_PDUProvider() override {}

    // A new QZ_AC_PDU, owned by the caller.
    VQTDIDevice* create() const override;
};
