#include "host/qz_host/run/plugin_version.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::uint32_t kNoteVersion = 1;
constexpr std::uint32_t kNoteBuildId = 2;

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

std::uint32_t Word32(const NoteSegment& segment, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, segment.data + at, sizeof value);
    return value;
}

std::size_t Padded(std::size_t size, std::size_t align) {
    return (size + align - 1) / align * align;
}

// The description of the first note "QZ" of `type`, without its final NUL.
// In a segment aligned to 8, descriptions and notes start at multiples of 8
// from the segment's start.
bool FindNote(const NoteSegment& segment, std::uint32_t type, std::string& text) {
    std::size_t at = 0;
    while (segment.size - at >= 12) {
        const std::size_t name_size = Word32(segment, at);
        const std::size_t desc_size = Word32(segment, at + 4);
        const std::uint32_t note_type = Word32(segment, at + 8);
        const std::size_t name_at = at + 12;
        const std::size_t desc_at = Padded(name_at + name_size, segment.align);
        const std::size_t end = desc_at + Padded(desc_size, segment.align);
        if (desc_at + desc_size > segment.size) Refuse("broken note segment");
        if (note_type == type && name_size == 3 &&
            std::memcmp(segment.data + name_at, "QZ", 3) == 0) {
            text.assign(reinterpret_cast<const char*>(segment.data) + desc_at, desc_size);
            const std::size_t nul = text.find('\0');
            if (nul != std::string::npos) text.erase(nul);
            return true;
        }
        if (end > segment.size) break;
        at = end;
    }
    return false;
}

// The loaded object of a handle and the note segments found in its image.
struct NoteSearch {
    const link_map* object;
    std::vector<NoteSegment> segments;
};

// Matched by the address the object was loaded at and its name, as the
// loader lists it.
int CollectNotes(dl_phdr_info* info, std::size_t, void* data) {
    auto& search = *static_cast<NoteSearch*>(data);
    if (info->dlpi_addr != search.object->l_addr ||
        std::strcmp(info->dlpi_name, search.object->l_name) != 0) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE) continue;
        search.segments.push_back(
            {reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr),
             static_cast<std::size_t>(header.p_memsz), header.p_align == 8 ? 8u : 4u});
    }
    return 1;
}

struct Closer {
    void operator()(void* handle) const { dlclose(handle); }
};

}  // namespace

PluginVersion ReadVersionNotes(const std::vector<NoteSegment>& segments) {
    PluginVersion found;
    bool have_version = false;
    for (const NoteSegment& segment : segments) {
        if (!have_version) have_version = FindNote(segment, kNoteVersion, found.version);
        if (found.build_id.empty()) FindNote(segment, kNoteBuildId, found.build_id);
    }
    if (!have_version) Refuse("no version note");
    return found;
}

PluginVersion ReadPluginVersion(const std::string& path) {
    // The loader would wait on a FIFO for as long as nobody writes it.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        Refuse(path + " is not a regular file");
    }
    // A plug-in already loaded is the same object again; the reference taken
    // here is given back once its notes are copied.
    const std::unique_ptr<void, Closer> handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (handle == nullptr) Refuse("cannot load it: " + std::string(dlerror()));
    NoteSearch search{nullptr, {}};
    link_map* object = nullptr;
    if (dlinfo(handle.get(), RTLD_DI_LINKMAP, &object) != 0 || object == nullptr) {
        Refuse("the loader does not tell where it is");
    }
    search.object = object;
    if (dl_iterate_phdr(CollectNotes, &search) == 0) Refuse("the loader does not list it");
    return ReadVersionNotes(search.segments);
}

std::string PluginVersionLine(const std::string& path) {
    try {
        const PluginVersion found = ReadPluginVersion(path);
        return "plug-in " + path + ": version " + found.version + ", build " +
               (found.build_id.empty() ? "unknown" : found.build_id);
    } catch (const std::exception& error) {
        return "plug-in " + path + ": no version (" + error.what() + ")";
    }
}
