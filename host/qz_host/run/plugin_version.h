#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The version and build id that a plug-in carries as ELF notes (name "QZ",
// type 1 and 2, in its note segment), read from its image as the loader
// mapped it into this process: no reader of ELF files of its own, and the
// notes of exactly the object that runs.
struct PluginVersion {
    std::string version;
    std::string build_id;
};

// A note segment of a loaded object, in this process's byte order.
struct NoteSegment {
    const unsigned char* data;
    std::size_t size;
    std::size_t align;  // 8 or 4: how its notes' names and descriptions are padded
};

// The first version and build id notes "QZ" of the segments. Throws
// std::runtime_error "broken note segment" for a note that runs past its
// segment, "no version note" when none holds a version.
PluginVersion ReadVersionNotes(const std::vector<NoteSegment>& segments);

// Loads the plug-in at `path` (or takes it as already loaded) and reads the
// notes of its image. Throws std::runtime_error naming what is wrong: the
// loader's refusal, or a note as above.
PluginVersion ReadPluginVersion(const std::string& path);

// "plug-in PATH: version V, build B", or "plug-in PATH: no version (REASON)".
std::string PluginVersionLine(const std::string& path);
