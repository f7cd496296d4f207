#pragma once

#include <memory>
#include <string>

#include "framework/provider.h"

namespace qz::test {

// The built qz_ac_pdu.so, loaded as a controller loads it: dlopen with
// RTLD_NOW, then dlsym of get_providers. Stays loaded for the whole test
// program, since devices and providers hold code of the library.
class PluginLibrary {
public:
    static PluginLibrary& Get();

    GetProvidersFunction get_providers() const { return get_providers_; }

    // A new device from a new provider; the provider is released at once.
    std::unique_ptr<VQTDIDevice> CreateDevice() const;

    static std::string Path();

private:
    PluginLibrary();
    void* handle_ = nullptr;
    GetProvidersFunction get_providers_ = nullptr;
};

}  // namespace qz::test
