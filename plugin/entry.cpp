// The library's one entry point. Loading the library runs none of this; the
// host asks for the providers when it wants them.

#include <memory>
#include <utility>

#include "drivers/qz_ac_pdu/qz_ac_pdu.h"
#include "plugin/qz_ac_pdu_provider.h"

VQTDIDevice* QZ_AC_PDUProvider::create() const { return new QZ_AC_PDU(); }

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" __attribute__((visibility("default"))) ProviderList get_providers() {
    ProviderList providers;
    std::shared_ptr<QZ_AC_PDUProvider> provider = std::make_shared<QZ_AC_PDUProvider>();
    providers.push_back(std::shared_ptr<Provider>(std::move(provider)));
    return providers;
}
