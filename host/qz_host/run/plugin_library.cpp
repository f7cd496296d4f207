/*
 * Loads a plug-in, calls its get_providers once and keeps the first device provider found, from
 * which CreateDevice then makes devices. A constructor that returns has set factory_, so
 * CreateDevice needs no check of it.
 */
#include "host/qz_host/run/plugin_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "host/qz_host/run/errors.h"

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    // The loader would wait on a FIFO for as long as nobody writes it.
    struct stat info {};
    // A path that stat cannot read passes on to dlopen, whose message then tells why.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw HostError(kExitPluginLoad,
                        "cannot load the plug-in: " + path + " is not a regular file");
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw HostError(kExitPluginLoad, "cannot load the plug-in: " + std::string(dlerror()));
    }
    // Clears any older error, so that the dlerror below can only speak of dlsym.
    dlerror();
    void* symbol = dlsym(handle, "get_providers");
    if (symbol == nullptr) {
        const char* message = dlerror();
        throw HostError(kExitPluginLoad,
                        "cannot find get_providers in the plug-in: " +
                            std::string(message != nullptr ? message : path + ": null symbol"));
    }
    providers_ = reinterpret_cast<GetProvidersFunction>(symbol)();
    // factory_ points into providers_, whose shared_ptrs keep the provider alive. A null entry
    // casts to null and is skipped.
    for (const std::shared_ptr<Provider>& provider : providers_) {
        factory_ = dynamic_cast<VQTDIDeviceProvider*>(provider.get());
        if (factory_ != nullptr) break;
    }
    if (factory_ == nullptr) {
        throw HostError(kExitPluginLoad, path + ": get_providers offers no device provider");
    }
}

std::unique_ptr<VQTDIDevice> PluginLibrary::CreateDevice() const {
    return std::unique_ptr<VQTDIDevice>(factory_->create());
}
