// A plug-in at the host's boundary whose device throws what the contract
// does not let it throw, as its settings say ("throws"): "Get_Value" refuses
// a value with an exception other than std::out_of_range, "LoadFromCache"
// throws what is no std::exception at all. What a plug-in of another build
// could do to qz-host. It reads no threshold file when it is set up, so a
// check meets the file's errors only when it reads the rules itself.

#include <stdexcept>
#include <string>

#include <json/value.h>

#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "framework/provider.h"
#include "framework/vqt_di_device.h"

namespace {

class ThrowingDevice : public VQTDIDevice {
public:
    ThrowingDevice() { device_type_ = kQzAcPduDeviceType; }

    bool InitSetting(const Json::Value& settings) override {
        throws_ = settings.get("throws", "").asString();
        return true;
    }
    unsigned char process(char, bool) override { return 0; }
    float Get_Value(unsigned int, const std::string& name) const override {
        if (throws_ == "Get_Value") throw std::runtime_error("no " + name + " today");
        throw std::out_of_range("no record yet");
    }
    bool LoadFromCache(const unsigned char*, int) override {
        if (throws_ == "LoadFromCache") throw 42;
        return false;
    }

private:
    std::string throws_;
};

class ThrowingProvider : public VQTDIDeviceProvider {
public:
    VQTDIDevice* create() const override { return new ThrowingDevice(); }
};

}  // namespace

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" __attribute__((visibility("default"))) ProviderList get_providers() {
    return {std::make_shared<ThrowingProvider>()};
}
