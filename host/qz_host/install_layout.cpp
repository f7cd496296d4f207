/*
 * Locates the plug-in and the bundled example by trying fixed relative paths from the folder of
 * the running executable. That folder comes from /proc/self/exe or, failing that, from the name
 * stored by SetStartedAs, which therefore has to run before either lookup. Each lookup collects
 * what it tried, so that a failure can name the places in its HostError.
 */
#include "host/qz_host/install_layout.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "host/qz_host/run/errors.h"

namespace fs = std::filesystem;

namespace {

// Shared by SetStartedAs, which writes it, and ExecutableDirectory, which reads it; empty until
// set.
std::string started_as;

// The folder of the executable: from /proc/self/exe, else from a start by
// path (argv[0] with a '/'). Empty when neither tells, with `tried`
// saying what was tried.
fs::path ExecutableDirectory(std::string& tried) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) return self.parent_path();
    // Filled only once the link could not be read, so it stays empty on the normal path.
    tried = "/proc/self/exe (" + error.message() + ")";
    if (started_as.find('/') != std::string::npos) return fs::path(started_as).parent_path();
    tried += " and the command name \"" + started_as + "\", which names no folder";
    return fs::path();
}

// Order decides: the first existing candidate wins, and the missed ones are added to `looked_in`
// for the error text.
std::string FirstExisting(const std::vector<fs::path>& candidates, std::string& looked_in) {
    for (const fs::path& candidate : candidates) {
        // Removes ".." by text alone, so /opt/bin/../lib/x is tried and reported as /opt/lib/x.
        const fs::path normal = candidate.lexically_normal();
        std::error_code error;
        // With an error code, exists does not throw; a path that cannot be examined counts as
        // missing.
        if (fs::exists(normal, error)) return normal.string();
        looked_in += (looked_in.empty() ? "" : ", ") + normal.string();
    }
    return std::string();
}

}  // namespace

void SetStartedAs(const std::string& argv0) {
    // Made absolute now, before --workdir changes the working directory.
    std::error_code error;
    // A bare name is kept as it is: it was found through the search path, and making it absolute
    // would wrongly place it in the working directory.
    started_as = argv0.find('/') != std::string::npos ? fs::absolute(argv0, error).string() : argv0;
}

std::string DefaultPluginPath() {
    std::string tried;
    const fs::path here = ExecutableDirectory(tried);
    // Going on with an empty folder would turn the candidates into paths relative to the working
    // directory.
    if (here.empty()) {
        throw HostError(kExitPluginLoad,
                        "cannot find the folder of qz-host, where its plug-in is: tried " + tried +
                            "; give --plugin");
    }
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
    std::string tried;
    const fs::path here = ExecutableDirectory(tried);
    std::vector<fs::path> candidates;
    // Left out when the folder is unknown, for the same reason; the source tree path below can
    // still be found without it.
    if (!here.empty()) candidates.push_back(here / QZ_EXAMPLE_FROM_INSTALLED_BIN);
    candidates.push_back(fs::path(QZ_EXAMPLE_IN_SOURCE));
    std::string looked_in;
    std::string found = FirstExisting(candidates, looked_in);
    // An unknown folder is mentioned only if the source tree path failed too, since it explains
    // why the installed place was not tried.
    if (found.empty() && here.empty()) {
        throw HostError(kExitUsage, "the bundled example is missing (looked for " + looked_in +
                                        "; the folder of qz-host is unknown: tried " + tried + ")");
    }
    if (found.empty()) {
        throw HostError(kExitUsage,
                        "the bundled example is missing (looked for " + looked_in + ")");
    }
    return found;
}
