#pragma once

#include <memory>
#include <vector>

#include "framework/vqt_di_device.h"

// A factory for one device type. The host owns providers through shared
// pointers and destroys them through this virtual destructor.
class QZ_HOST_API Provider {
public:
    // Runs when the host releases a provider's last shared pointer, on that
    // thread; devices it made stay usable. Cannot fail.
    virtual ~Provider() {}
};

class QZ_HOST_API VQTDIDeviceProvider : public Provider {
public:
    ~VQTDIDeviceProvider() override {}

    // Makes a new device with plain new; the caller owns it and deletes it
    // through a VQTVDevice pointer. Called by the host once per configured
    // device, from a thread of its choosing; allocation failure throws
    // std::bad_alloc and leaves no storage behind.
    virtual VQTDIDevice* create() const = 0;
};

using ProviderList = std::vector<std::shared_ptr<Provider>>;

// The plug-in's one exported entry point, looked up by this plain name. Every
// call returns a new list; the library stays loaded while the host holds any
// provider or device that came from it. Called by the host after loading the
// library, from a thread of its choosing; allocation failure throws
// std::bad_alloc and leaves no provider behind.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" ProviderList get_providers();
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

using GetProvidersFunction = ProviderList (*)();
