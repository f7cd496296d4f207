#pragma once

#include <memory>
#include <string>

#include "framework/provider.h"

// A device plug-in loaded as a controller loads it: dlopen with RTLD_NOW,
// then dlsym of get_providers. The library stays loaded for the rest of the
// process, since devices and providers run its code.
class PluginLibrary {
public:
    // Throws HostError(kExitPluginLoad) with the loader's message, or when
    // the plug-in offers no device provider.
    explicit PluginLibrary(const std::string& path);

    const std::string& path() const { return path_; }

    // A new device from the plug-in's device provider, owned by the caller.
    std::unique_ptr<VQTDIDevice> CreateDevice() const;

private:
    std::string path_;
    ProviderList providers_;
    VQTDIDeviceProvider* factory_ = nullptr;
};
