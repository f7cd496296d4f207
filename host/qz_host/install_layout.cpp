#include "host/qz_host/install_layout.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "host/qz_host/errors.h"

namespace fs = std::filesystem;

namespace {

fs::path ExecutableDirectory() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

std::string FirstExisting(const std::vector<fs::path>& candidates, std::string& looked_in) {
    for (const fs::path& candidate : candidates) {
        const fs::path normal = candidate.lexically_normal();
        std::error_code error;
        if (fs::exists(normal, error)) return normal.string();
        looked_in += (looked_in.empty() ? "" : ", ") + normal.string();
    }
    return std::string();
}

}  // namespace

std::string DefaultPluginPath() {
    const fs::path here = ExecutableDirectory();
    std::string looked_in;
    // The build tree first, then the installed tree, then Debian's layout.
    std::string found =
        FirstExisting({here / QZ_PLUGIN_FROM_BUILD_BIN, here / QZ_PLUGIN_FROM_INSTALLED_BIN,
                       here / QZ_PLUGIN_FROM_PACKAGED_BIN},
                      looked_in);
    if (found.empty()) {
        throw HostError(kExitPluginLoad,
                        "no plug-in beside qz-host (looked for " + looked_in + "); give --plugin");
    }
    return found;
}

std::string BundledExampleDirectory() {
    const fs::path here = ExecutableDirectory();
    std::string looked_in;
    std::string found = FirstExisting(
        {here / QZ_EXAMPLE_FROM_INSTALLED_BIN, fs::path(QZ_EXAMPLE_IN_SOURCE)}, looked_in);
    if (found.empty()) {
        throw HostError(kExitUsage,
                        "the bundled example is missing (looked for " + looked_in + ")");
    }
    return found;
}
