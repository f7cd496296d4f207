// A plug-in at the host's boundary whose device publishes a record one byte
// shorter than the driver's layout, under the driver's device type: what a
// plug-in of another build with another record would hand qz-host.

#include <memory>

#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "framework/provider.h"
#include "framework/vqt_di_device.h"

namespace {

// Any type id: qz-host decodes a record by its length alone.
constexpr int kTypeId = 1;

class ShortRecordDevice : public VQTDIDevice {
public:
    ShortRecordDevice() { device_type_ = kQzAcPduDeviceType; }

    unsigned char process(char, bool) override {
        const unsigned char record[sizeof(QZ_AC_PDU_Data_t) - 1] = {17};
        VQTVDevice::SendSP(kTypeId, record, sizeof record, false);
        return 0;
    }
    bool LoadFromCache(const unsigned char*, int) override { return false; }
};

class ShortRecordProvider : public VQTDIDeviceProvider {
public:
    VQTDIDevice* create() const override { return new ShortRecordDevice(); }
};

}  // namespace

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" __attribute__((visibility("default"))) ProviderList get_providers() {
    return {std::make_shared<ShortRecordProvider>()};
}
