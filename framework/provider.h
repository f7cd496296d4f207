#pragma once

#include <memory>
#include <vector>

#include "framework/vqt_di_device.h"

// A factory for one device type. The host owns providers through shared
// pointers and destroys them through this virtual destructor.
class QZ_HOST_API Provider {
public:
    virtual ~Provider() {}
};

class QZ_HOST_API VQTDIDeviceProvider : public Provider {
public:
    ~VQTDIDeviceProvider() override {}

    // Makes a new device with plain new; the caller owns it and deletes it
    // through a VQTVDevice pointer. Allocation failure throws std::bad_alloc.
    virtual VQTDIDevice* create() const = 0;
};

using ProviderList = std::vector<std::shared_ptr<Provider>>;

// The plug-in's one exported entry point, looked up by this plain name. Every
// call returns a new list; the library stays loaded while the host holds any
// provider or device that came from it.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" ProviderList get_providers();
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

using GetProvidersFunction = ProviderList (*)();
