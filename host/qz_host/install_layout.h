#pragma once

#include <string>

// Where qz-host finds what ships with it, relative to its own executable,
// so that it works from any working directory, both in the build tree and
// installed.

// The plug-in beside the executable; throws HostError(kExitPluginLoad)
// naming the places it looked in when there is none.
std::string DefaultPluginPath();

// The directory of the bundled example; throws HostError(kExitUsage) when
// it cannot be found.
std::string BundledExampleDirectory();
