/*
 * Finds a plug-in's version and build id by walking the ELF program headers and reading the note
 * segments they point to. ReadPluginVersion takes the table's place from the file header, hands
 * the note segments to FindNote and throws when no version turns up. ElfFile settles word size and
 * byte order in its constructor, and later number reads depend on both. PluginVersionLine turns
 * such a failure into text, so its caller still gets a line to print.
 */
#include "host/qz_host/plugin_version.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kNoteVersion = 1;
constexpr std::uint32_t kNoteBuildId = 2;
// Notes larger than this are not ours; the limit also bounds what is read.
constexpr std::uint64_t kMaxNoteSegment = 1 << 16;

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

// Reads fixed-size fields of the file in its own byte order.
class ElfFile {
public:
    explicit ElfFile(const std::string& path) : in_(path, std::ios::binary) {
        if (!in_) Refuse(std::strerror(errno));
        unsigned char ident[16] = {};
        Read(0, ident, sizeof ident);
        if (std::memcmp(ident, "\177ELF", 4) != 0) Refuse("not an ELF file");
        // Byte 4 of the identification gives the class, 1 for 32-bit and 2 for 64-bit, and byte 5
        // the order, 1 for little-endian and 2 for big-endian.
        if (ident[4] != 1 && ident[4] != 2) Refuse("unknown ELF class");
        if (ident[5] != 1 && ident[5] != 2) Refuse("unknown ELF byte order");
        wide_ = ident[4] == 2;
        big_endian_ = ident[5] == 2;
    }

    bool wide() const { return wide_; }

    std::uint64_t Word(std::uint64_t offset, unsigned size) {
        unsigned char bytes[8] = {};
        Read(offset, bytes, size);
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) {
            // The most significant byte goes in first: little-endian bytes 34 12 are taken from
            // the end and give 0x1234.
            value = value << 8 | bytes[big_endian_ ? i : size - 1 - i];
        }
        return value;
    }
    std::uint64_t Address(std::uint64_t offset) { return Word(offset, wide_ ? 8 : 4); }

    void Read(std::uint64_t offset, void* out, std::uint64_t size) {
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
        if (!in_ || static_cast<std::uint64_t>(in_.gcount()) != size) Refuse("truncated ELF file");
    }

    std::uint32_t Word32(const std::string& bytes, std::size_t at) const {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<unsigned char>(bytes[at + (big_endian_ ? i : 3 - i)]);
        }
        return value;
    }

private:
    std::ifstream in_;
    bool wide_ = false;
    bool big_endian_ = false;
};

std::uint64_t Padded(std::uint64_t size, std::uint64_t align) {
    // Rounds up to a multiple of align: 15 becomes 16 for both 4 and 8, while 16 stays.
    return (size + align - 1) / align * align;
}

// The description of the first note "QZ" of `type`, without its final NUL.
// In a segment aligned to 8, descriptions and notes start at multiples of 8
// from the segment's start.
bool FindNote(const ElfFile& elf, const std::string& segment, std::uint64_t align,
              std::uint32_t type, std::string& text) {
    std::size_t at = 0;
    // A note starts with three 4-byte words: name size, description size and type. The position
    // never passes the segment's end, so the subtraction cannot wrap.
    while (segment.size() - at >= 12) {
        const std::uint64_t name_size = elf.Word32(segment, at);
        const std::uint64_t desc_size = elf.Word32(segment, at + 4);
        const std::uint32_t note_type = elf.Word32(segment, at + 8);
        const std::uint64_t name_at = at + 12;
        const std::uint64_t desc_at = Padded(name_at + name_size, align);
        const std::uint64_t end = desc_at + Padded(desc_size, align);
        // Must come before the name and text are taken, as it keeps both within the segment.
        if (desc_at + desc_size > segment.size()) Refuse("broken note segment");
        if (note_type == type && name_size == 3 && segment.compare(name_at, 3, "QZ\0", 3) == 0) {
            text.assign(segment, desc_at, desc_size);
            const std::size_t nul = text.find('\0');
            if (nul != std::string::npos) text.erase(nul);
            return true;
        }
        // The last note may lack its padding, which is no error; without this check the position
        // could pass the end.
        if (end > segment.size()) break;
        at = end;
    }
    return false;
}

}  // namespace

PluginVersion ReadPluginVersion(const std::string& path) {
    ElfFile elf(path);
    const bool wide = elf.wide();
    // Field offsets differ by class: the program header table's position is at byte 32 in 64-bit
    // files and at 28 in 32-bit ones.
    const std::uint64_t table = elf.Address(wide ? 32 : 28);
    const std::uint64_t entry_size = elf.Word(wide ? 54 : 42, 2);
    const std::uint64_t entries = elf.Word(wide ? 56 : 44, 2);
    PluginVersion found;
    bool have_version = false;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t header = table + i * entry_size;
        if (elf.Word(header, 4) != kPtNote) continue;
        const std::uint64_t offset = elf.Address(header + (wide ? 8 : 4));
        const std::uint64_t size = elf.Address(header + (wide ? 32 : 16));
        const std::uint64_t align = elf.Address(header + (wide ? 48 : 28)) == 8 ? 8 : 4;
        if (size > kMaxNoteSegment) continue;
        std::string segment(size, '\0');
        elf.Read(offset, &segment[0], size);
        if (!have_version)
            have_version = FindNote(elf, segment, align, kNoteVersion, found.version);
        // The first version found is kept, while a later note segment may still supply the build
        // id.
        if (found.build_id.empty()) FindNote(elf, segment, align, kNoteBuildId, found.build_id);
    }
    if (!have_version) Refuse("no version note");
    return found;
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
