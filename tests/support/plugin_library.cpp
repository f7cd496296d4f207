/*
 * Loads the plug-in on first use and makes devices through the provider function it exports; a
 * failed load throws, and the next Get tries again.
 */
#include "tests/support/plugin_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace qz::test {

std::string PluginLibrary::Path() {
    const char* overridden = std::getenv("QZ_PLUGIN");
    return overridden != nullptr ? overridden : QZ_PLUGIN_PATH;
}

PluginLibrary::PluginLibrary() {
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
    handle_ = dlopen(Path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    void* symbol = dlsym(handle_, "get_providers");
    if (symbol == nullptr) throw std::runtime_error(std::string("dlsym: ") + dlerror());
    get_providers_ = reinterpret_cast<GetProvidersFunction>(symbol);
}

PluginLibrary& PluginLibrary::Get() {
    static PluginLibrary library;
    return library;
}

std::unique_ptr<VQTDIDevice> PluginLibrary::CreateDevice() const {
    ProviderList providers = get_providers_();
    // Throws std::bad_cast when the first provider is of another kind, and at(0) throws when there
    // is none.
    auto& provider = dynamic_cast<VQTDIDeviceProvider&>(*providers.at(0));
    return std::unique_ptr<VQTDIDevice>(provider.create());
}

}  // namespace qz::test
