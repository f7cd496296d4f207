#pragma once

#include <string>

// The version and build id that a plug-in file carries as ELF notes (name
// "QZ", type 1 and 2, in its note segment), read from the file without
// loading it: the file qz-host names may not even load on this machine.
struct PluginVersion {
    std::string version;
    std::string build_id;
};

// Throws std::runtime_error naming what is wrong: the file cannot be read,
// is no ELF file, or holds no version note.
PluginVersion ReadPluginVersion(const std::string& path);

// "plug-in PATH: version V, build B", or "plug-in PATH: no version (REASON)".
std::string PluginVersionLine(const std::string& path);
