// Reading a plug-in's version notes from its loaded image: the built
// plug-in's, files the loader refuses, and note segments made by hand with
// the notes where a linker or a strange build may put them.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "host/qz_host/run/plugin_version.h"
#include "tests/support/work_dir.h"

namespace {

// One note's content. Its two length words are not held here but worked out when SegmentBytes
// writes it, so a segment is damaged by cutting its bytes afterwards.
struct Note {
    std::string owner;
    std::uint32_t type;
    std::string text;  // written with its final NUL
};

// A note segment as the loader maps it: words in this machine's byte order,
// names and descriptions padded to `align`.
struct Segment {
    std::size_t align = 4;
    std::vector<Note> notes;
};

class SegmentBytes {
public:
    // Writes each note as three words (owner size, text size, type), then the owner and the text.
    // With align 4, kVersion takes 12 bytes of words, "QZ" and its NUL up to 15, padded to 16,
    // then 13 bytes of text up to 29, padded to 32.
    explicit SegmentBytes(const Segment& segment) : align_(segment.align) {
        for (const Note& note : segment.notes) {
            // The NUL is added before the sizes are taken, so they count it but not the padding
            // that Text adds.
            const std::string owner = note.owner + '\0';
            const std::string text = note.text + '\0';
            Word(static_cast<std::uint32_t>(owner.size()));
            Word(static_cast<std::uint32_t>(text.size()));
            Word(note.type);
            Text(owner);
            Text(text);
        }
    }
    // The view points into bytes_, so it holds only while this object stays in place and its bytes
    // are unchanged.
    NoteSegment View() const {
        return {reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size(), align_};
    }
    std::string& bytes() { return bytes_; }

private:
    void Word(std::uint32_t value) {
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // Pads to a multiple of align_ counted from the segment's start, not from the text's own. At
    // align 8 the note {"GNU", 5, "x"} ends its owner at 16 and its text at 18, so the next note
    // starts at 24; at align 4 it would start at 20.
    void Text(const std::string& text) {
        bytes_ += text;
        while (bytes_.size() % align_ != 0) bytes_.push_back('\0');
    }

    std::size_t align_;
    std::string bytes_;
};

PluginVersion ReadSegments(const std::vector<Segment>& segments) {
    // All segments are built before the first view is taken, since a growing vector would move the
    // strings the views point into.
    std::vector<SegmentBytes> bytes(segments.begin(), segments.end());
    std::vector<NoteSegment> views;
    for (const SegmentBytes& segment : bytes) views.push_back(segment.View());
    return ReadVersionNotes(views);
}

struct Readable {
    const char* name;
    std::vector<Segment> segments;
    const char* version;
    const char* build_id;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Readable& readable, std::ostream* out) { *out << readable.name; }

class ReadsVersion : public ::testing::TestWithParam<Readable> {};

TEST_P(ReadsVersion, FromTheNotes) {
    const PluginVersion found = ReadSegments(GetParam().segments);
    EXPECT_EQ(found.version, GetParam().version);
    EXPECT_EQ(found.build_id, GetParam().build_id);
}

// Under owner "QZ", type 1 carries the version and type 2 the build id.
const Note kVersion{"QZ", 1, "2.1.0+3.gabc"};
const Note kBuild{"QZ", 2, "abc-dirty"};

INSTANTIATE_TEST_SUITE_P(
    Segments, ReadsVersion,
    ::testing::Values(
        Readable{"VersionFirst", {{4, {kVersion, kBuild}}}, "2.1.0+3.gabc", "abc-dirty"},
        Readable{"BuildIdFirst", {{4, {kBuild, kVersion}}}, "2.1.0+3.gabc", "abc-dirty"},
        // A linker may give each note section a segment of its own.
        Readable{"InTwoSegments",
                 {{8, {{"GNU", 3, "id"}, kBuild}}, {4, {kVersion}}},
                 "2.1.0+3.gabc",
                 "abc-dirty"},
        // A note aligned to 8 pads its name and description to 8.
        Readable{"AlignedTo8", {{8, {{"GNU", 5, "x"}, kVersion}}}, "2.1.0+3.gabc", ""},
        // Type 1 of another owner is someone else's version.
        Readable{"OtherOwnersFirst",
                 {{4, {{"GNU", 1, "9.9"}, {"QZX", 1, "8.8"}, kVersion, kBuild}}},
                 "2.1.0+3.gabc",
                 "abc-dirty"}),
    [](const ::testing::TestParamInfo<Readable>& info) { return info.param.name; });

struct Unreadable {
    const char* name;
    std::vector<Segment> segments;
    std::size_t drop;  // bytes cut from the first segment's end
    const char* reason;
};

void PrintTo(const Unreadable& unreadable, std::ostream* out) { *out << unreadable.name; }

class RefusesNotes : public ::testing::TestWithParam<Unreadable> {};

TEST_P(RefusesNotes, WithItsReason) {
    std::vector<SegmentBytes> bytes(GetParam().segments.begin(), GetParam().segments.end());
    // NoSegments leaves the vector empty, where front() is not allowed, so a case without segments
    // must keep drop at 0. Cutting 4 of kVersion's 32 bytes leaves 28, one short of the text's end
    // at 29; cutting 3 would take padding alone.
    if (GetParam().drop != 0) {
        std::string& first = bytes.front().bytes();
        first.resize(first.size() - GetParam().drop);
    }
    // Views come after the cut because each one records the length at the time it is taken.
    std::vector<NoteSegment> views;
    for (const SegmentBytes& segment : bytes) views.push_back(segment.View());
    try {
        ReadVersionNotes(views);
        // Reached only when nothing was thrown; an exception of another type escapes the handler
        // and GoogleTest fails the test.
        ADD_FAILURE() << "read a version";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().reason);
    }
}

// A build id alone is refused, whereas a version alone is read with an empty build id, as
// AlignedTo8 shows.
INSTANTIATE_TEST_SUITE_P(
    Segments, RefusesNotes,
    ::testing::Values(
        Unreadable{"NoteRunsPastSegment", {{4, {kVersion}}}, 4, "broken note segment"},
        Unreadable{"BuildIdOnly", {{4, {kBuild}}}, 0, "no version note"},
        Unreadable{"NoNotes", {{4, {}}}, 0, "no version note"},
        Unreadable{"NoSegments", {}, 0, "no version note"}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return info.param.name; });

std::string BuiltPlugin() {
    std::ifstream in(QZ_PLUGIN_PATH, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files the loader refuses have no version, with the loader's word for why.
TEST(PluginVersion, AFileTheLoaderRefusesHasNone) {
    qz::test::TempWorkDir dir;
    std::string other_order = BuiltPlugin();
    // ELF marks little-endian as 1 and big-endian as 2, so subtracting from 3 swaps them.
    other_order[5] = static_cast<char>(3 - other_order[5]);  // EI_DATA: the other byte order
    // The 40 bytes of header_cut are fewer than an ELF header's 52 (32-bit) or 64 (64-bit).
    const struct {
        const char* name;
        std::string bytes;  // empty: no file at all
    } cases[] = {{"missing", ""},
                 {"not_elf", "#!/bin/sh\nexit 0\n"},
                 {"header_cut", BuiltPlugin().substr(0, 40)},
                 {"other_byte_order", other_order}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "/" + c.name + ".so";
        if (!c.bytes.empty()) dir.Write(std::string(c.name) + ".so", c.bytes);
        const std::string line = PluginVersionLine(path);
        // The path comes twice: once from the line's own prefix and once at the start of the
        // loader's message, whose remaining words are left unchecked.
        const std::string start = "plug-in " + path + ": no version (cannot load it: " + path;
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_EQ(line.back(), ')') << line;
    }
    // A directory is reported without "cannot load it" or any loader wording, so the whole line
    // can be compared.
    const std::string folder = PluginVersionLine(dir.Path());
    EXPECT_EQ(folder,
              "plug-in " + dir.Path() + ": no version (" + dir.Path() + " is not a regular file)");
}

// The expected values are compiled into this test, so the plug-in at QZ_PLUGIN_PATH must come from
// the same build.
TEST(PluginVersion, BuiltPluginCarriesThisBuildsVersion) {
    const PluginVersion found = ReadPluginVersion(QZ_PLUGIN_PATH);
    EXPECT_EQ(found.version, QZ_FULL_VERSION);
    EXPECT_EQ(found.build_id, QZ_BUILD_ID);
    EXPECT_EQ(PluginVersionLine(QZ_PLUGIN_PATH), std::string("plug-in ") + QZ_PLUGIN_PATH +
                                                     ": version " + QZ_FULL_VERSION + ", build " +
                                                     QZ_BUILD_ID);
}

}  // namespace
