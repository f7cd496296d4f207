#pragma once

#include <string>

// Where qz-host finds what ships with it, relative to its own executable,
// so that it works from any working directory, both in the build tree and
// installed.

// The name qz-host was started by (argv[0]), the way to its executable
// where /proc/self/exe cannot be read; main sets it first.
void SetStartedAs(const std::string& argv0);

// The plug-in beside the executable; throws HostError(kExitPluginLoad)
// naming the places it looked in when there is none, or what it tried
// when the executable's folder cannot be found.
std::string DefaultPluginPath();

// The directory of the bundled example; throws HostError(kExitUsage) when
// it cannot be found, naming the places it looked in.
std::string BundledExampleDirectory();
