// Reading a plug-in's version notes from the file: the built plug-in's, and
// hand-made ELF images of both classes and byte orders, with the notes
// where a loader or a strange file may put them.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/qz_host/plugin_version.h"
#include "tests/support/work_dir.h"

namespace {

// One ELF note: the owner is its name field and the text its description.
struct Note {
    std::string owner;
    std::uint32_t type;
    std::string text;  // written with its final NUL
};

// The defaults describe a 64-bit little-endian file; wide set to false selects the 32-bit layout,
// with its shorter headers and 4-byte addresses. The value of align is used twice: to pad the
// notes and as the alignment that the note segment declares.
struct Image {
    bool wide = true;
    bool big_endian = false;
    std::uint64_t align = 4;
    std::vector<Note> notes;
};

// Collects file content in one byte order, fixed at construction. Put adds no padding, while Text
// pads after what it adds.
class Bytes {
public:
    explicit Bytes(bool big_endian) : big_endian_(big_endian) {}
    void Put(std::uint64_t value, unsigned size) {
        for (unsigned i = 0; i < size; ++i) {
            // For the value 0x1234 in 2 bytes, little-endian shifts by 0 and then 8 and gives 34
            // 12; big-endian shifts by 8 and then 0 and gives 12 34.
            const unsigned shift = 8 * (big_endian_ ? size - 1 - i : i);
            data.push_back(static_cast<char>(value >> shift & 0xff));
        }
    }
    void Text(const std::string& text, std::uint64_t align) {
        data += text;
        while (data.size() % align != 0) data.push_back('\0');
    }
    std::string data;

private:
    bool big_endian_;
};

// An ELF header, one program header (PT_LOAD first when `notes` is the
// second segment) and the note segment.
std::string Elf(const Image& image) {
    // The notes get a buffer of their own because Text pads relative to the buffer's start, and
    // because the program header needs their total size before they are appended.
    Bytes notes(image.big_endian);
    for (const Note& note : image.notes) {
        const std::string owner = note.owner + '\0';
        const std::string text = note.text + '\0';
        // The sizes count the final NUL but not the padding: "QZ" is recorded as 3 bytes and takes
        // 4 at alignment 4, since the 12 bytes of sizes and type before it are already aligned.
        notes.Put(owner.size(), 4);
        notes.Put(text.size(), 4);
        notes.Put(note.type, 4);
        notes.Text(owner, image.align);
        notes.Text(text, image.align);
    }
    const unsigned word = image.wide ? 8 : 4;
    const std::uint64_t header_size = image.wide ? 64 : 52;
    const std::uint64_t entry_size = image.wide ? 56 : 32;
    // The notes follow the header and two program headers directly: at 64 + 2 * 56 = 176 in a
    // 64-bit file, at 52 + 2 * 32 = 116 in a 32-bit one.
    const std::uint64_t notes_at = header_size + 2 * entry_size;
    Bytes out(image.big_endian);
    // The identification is 16 bytes long: four of magic, class, byte order, version and nine
    // zeros.
    out.data = std::string("\177ELF") + char(image.wide ? 2 : 1) + char(image.big_endian ? 2 : 1) +
               char(1) + std::string(9, '\0');
    out.Put(3, 2);  // ET_DYN
    out.Put(image.wide ? 62 : 8, 2);
    out.Put(1, 4);
    out.Put(0, word);            // entry
    out.Put(header_size, word);  // program headers
    out.Put(0, word);            // section headers
    out.Put(0, 4);               // flags
    out.Put(header_size, 2);
    out.Put(entry_size, 2);
    out.Put(2, 2);
    out.Put(0, 2);
    out.Put(0, 2);
    out.Put(0, 2);
    auto segment = [&](std::uint32_t type, std::uint64_t offset, std::uint64_t size,
                       std::uint64_t align) {
        out.Put(type, 4);
        // The two classes place the flags differently: right after the type in a 64-bit entry,
        // before the alignment in a 32-bit one.
        if (image.wide) out.Put(4, 4);  // p_flags
        out.Put(offset, word);
        out.Put(offset, word);  // vaddr
        out.Put(offset, word);  // paddr
        out.Put(size, word);
        out.Put(size, word);
        if (!image.wide) out.Put(4, 4);
        out.Put(align, word);
    };
    // The load segment covers only the headers, so a reader has to go on to the second entry, of
    // type 4 (PT_NOTE), to find the notes.
    segment(1, 0, notes_at, 0x1000);
    segment(4, notes_at, notes.data.size(), image.align);
    return out.data + notes.data;
}

struct Readable {
    const char* name;
    Image image;
    const char* version;
    const char* build_id;
};

// gtest finds this overload by argument type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const Readable& readable, std::ostream* out) { *out << readable.name; }

class ReadsVersion : public ::testing::TestWithParam<Readable> {};

TEST_P(ReadsVersion, FromTheNotes) {
    qz::test::TempWorkDir dir;
    dir.Write("plugin.so", Elf(GetParam().image));
    const PluginVersion found = ReadPluginVersion(dir.Path() + "/plugin.so");
    EXPECT_EQ(found.version, GetParam().version);
    // An image without a build note expects an empty build id here, not an error, as in the
    // AlignedTo8 row.
    EXPECT_EQ(found.build_id, GetParam().build_id);
}

const Note kVersion{"QZ", 1, "2.1.0+3.gabc"};
const Note kBuild{"QZ", 2, "abc-dirty"};

INSTANTIATE_TEST_SUITE_P(
    Images, ReadsVersion,
    ::testing::Values(
        Readable{"Elf64Little", {true, false, 4, {kVersion, kBuild}}, "2.1.0+3.gabc", "abc-dirty"},
        Readable{"Elf32Big", {false, true, 4, {kVersion, kBuild}}, "2.1.0+3.gabc", "abc-dirty"},
        Readable{"Elf32Little", {false, false, 4, {kBuild, kVersion}}, "2.1.0+3.gabc", "abc-dirty"},
        // A note aligned to 8 pads its name and description to 8.
        Readable{"AlignedTo8", {true, false, 8, {{"GNU", 5, "x"}, kVersion}}, "2.1.0+3.gabc", ""},
        // Type 1 of another owner is someone else's version.
        Readable{"OtherOwnersFirst",
                 {true, false, 4, {{"GNU", 1, "9.9"}, {"QZX", 1, "8.8"}, kVersion, kBuild}},
                 "2.1.0+3.gabc",
                 "abc-dirty"}),
    [](const ::testing::TestParamInfo<Readable>& info) { return info.param.name; });

struct Unreadable {
    const char* name;
    std::string bytes;  // empty: no file at all
    const char* reason;
};

void PrintTo(const Unreadable& unreadable, std::ostream* out) { *out << unreadable.name; }

class RefusesFile : public ::testing::TestWithParam<Unreadable> {};

TEST_P(RefusesFile, WithItsReason) {
    qz::test::TempWorkDir dir;
    const std::string path = dir.Path() + "/plugin.so";
    // The Missing row has no bytes and so creates no file, which makes the system's own error text
    // the expected reason.
    if (!GetParam().bytes.empty()) dir.Write("plugin.so", GetParam().bytes);
    try {
        ReadPluginVersion(path);
        ADD_FAILURE() << "read a version";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().reason);
    }
    // The line meant for reports must not throw for the same file but carry the same reason in its
    // text.
    EXPECT_EQ(PluginVersionLine(path),
              "plug-in " + path + ": no version (" + GetParam().reason + ")");
}

const Image kGood{true, false, 4, {kVersion, kBuild}};

std::string Cut(std::size_t drop) {
    const std::string bytes = Elf(kGood);
    return bytes.substr(0, bytes.size() - drop);
}

// kGood with the first note's description size (after the headers and its
// name size) set past the segment's end.
std::string OversizedNote() {
    std::string bytes = Elf(kGood);
    // Offset 180 is 176, where the notes start, plus 4 for the name size. This is the low byte of
    // the little-endian description size, which goes from 13 to 127, while the whole segment has
    // only 60 bytes.
    bytes[64 + 2 * 56 + 4] = '\x7f';
    return bytes;
}

// HeaderCut leaves 40 of the 64 header bytes. Cut(1) takes away just one byte of final padding,
// yet the program header still promises it, so the file counts as truncated.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusesFile,
    ::testing::Values(Unreadable{"Missing", "", "No such file or directory"},
                      Unreadable{"NotElf", "#!/bin/sh\nexit 0\n", "not an ELF file"},
                      Unreadable{"HeaderCut", Elf(kGood).substr(0, 40), "truncated ELF file"},
                      Unreadable{"SegmentCut", Cut(1), "truncated ELF file"},
                      Unreadable{"NoteRunsPastSegment", OversizedNote(), "broken note segment"},
                      Unreadable{"BuildIdOnly", Elf({true, false, 4, {kBuild}}), "no version note"},
                      Unreadable{"NoNotes", Elf({false, true, 4, {}}), "no version note"}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return info.param.name; });

// Ties the real file to the build: the notes must hold the very strings that this test was
// compiled with.
TEST(PluginVersion, BuiltPluginCarriesThisBuildsVersion) {
    const PluginVersion found = ReadPluginVersion(QZ_PLUGIN_PATH);
    EXPECT_EQ(found.version, QZ_FULL_VERSION);
    EXPECT_EQ(found.build_id, QZ_BUILD_ID);
    EXPECT_EQ(PluginVersionLine(QZ_PLUGIN_PATH), std::string("plug-in ") + QZ_PLUGIN_PATH +
                                                     ": version " + QZ_FULL_VERSION + ", build " +
                                                     QZ_BUILD_ID);
}

}  // namespace
