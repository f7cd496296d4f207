/*
 * Explains a threshold file from its raw text, in two separate ways. ThresholdTextWarnings picks a
 * scan by the file name: INI text is split into section headers here, while YAML goes through
 * OutlineYaml, whose findings become messages. YamlErrorCause serves a YAML text that the reader
 * has refused and looks for one likely cause. Both put the file's name and place before a finding
 * through At, and share one notion of a known section.
 */
#include "host/qz_host/check/threshold_file_text.h"

#include <string_view>

#include "host/qz_host/check/quoted_text.h"
#include "host/qz_host/check/yaml_outline.h"
#include "host/qz_host/run/file_reading.h"
#include "host/qz_host/run/nearest_key.h"
#include "unidata/operator_mode.h"
#include "unidata/threshold_file.h"

namespace {

// The size is compared first: for a shorter text the unsigned subtraction would wrap around, and
// compare would throw.
bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string At(const std::string& name, const TextPlace& place) {
    return name + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": ";
}

// The candidates for NearestKey; IsSection tests the same two names, so a new section belongs in
// both.
const std::vector<std::string_view> kSections = {kAiSection, kAlarmSection};

bool IsSection(const std::string& name) { return name == kAiSection || name == kAlarmSection; }

// The place is that of the name itself, so the message points at what has to be corrected.
std::string UnknownSection(const std::string& name, const std::string& file,
                           const TextPlace& place) {
    return At(file, place) + "unknown section " + Quoted(name) + ", not read" +
           Suggestion(name, NearestKey(name, kSections));
}

// The section names of an INI text, as the reader takes them: a line that
// starts with '[' after its blanks, up to the first ']', trimmed.
struct IniSection {
    std::string name;
    TextPlace place;  // of its name's first character
};

// Goes through the text line by line, counting each one, blank or not, so that the places match
// what an editor shows. A '\r' before the line's end stays in the row and is treated as a blank.
std::vector<IniSection> IniSections(const std::string& text) {
    std::vector<IniSection> sections;
    int line = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++line;
        const std::string_view row(text.data() + start, end - start);
        const std::size_t open = row.find_first_not_of(" \t\r");
        if (open != std::string_view::npos && row[open] == '[') {
            const std::size_t close = row.find(']', open);
            // Without a ']' the rest of the row counts as the name.
            std::string_view inside =
                row.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                     : close - open - 1);
            const std::size_t first = inside.find_first_not_of(" \t");
            const std::size_t last = inside.find_last_not_of(" \t\r");
            // A header with nothing but blanks inside gives an empty name, which is still listed
            // and so reported as unknown.
            const std::size_t skipped = first == std::string_view::npos ? 0 : first;
            inside = first == std::string_view::npos ? std::string_view()
                                                     : inside.substr(first, last - first + 1);
            // `open` counts from 0, so the character after '[' is in column open + 2; blanks
            // before the name push it further. In "  [ AI ]" open is 2 and skipped is 1, which
            // gives column 5.
            sections.push_back({std::string(inside), {line, static_cast<int>(open + 2 + skipped)}});
        }
        // On the last line `end` is the text's size, so this steps past it and ends the loop.
        start = end + 1;
    }
    return sections;
}

std::vector<std::string> IniWarnings(const std::string& name, const std::string& text) {
    std::vector<std::string> warnings;
    // The mark is no blank, so IniSections does not see a header that follows it on the first
    // line; this warning is then the only sign of it.
    if (text.compare(0, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0) {
        warnings.push_back("threshold file " + name +
                           " starts with a UTF-8 byte order mark, which the INI reader takes "
                           "as part of its first line: remove it (the file is refused, or its "
                           "first line read as another)");
    }
    for (const IniSection& section : IniSections(text)) {
        if (!IsSection(section.name)) {
            warnings.push_back(UnknownSection(section.name, name, section.place));
        }
    }
    return warnings;
}

// The warnings come grouped, not in the order of the lines: duplicates first, then sections, then
// a later document. The outline lists a repeated section each time, so an unknown one that appears
// twice gives two warnings here besides the one for the repetition.
std::vector<std::string> YamlWarnings(const std::string& name, const std::string& text) {
    std::vector<std::string> warnings;
    const YamlOutline outline = OutlineYaml(text);
    for (const YamlDuplicate& duplicate : outline.duplicates) {
        std::string line = At(name, {duplicate.line, duplicate.column});
        const std::string first = " (first at line " + std::to_string(duplicate.first_line) + ")";
        // The length of the path picks the wording: none is a section, one a key directly in a
        // section. For a deeper key the message does not say which value counts.
        if (duplicate.path.empty()) {
            line += "section " + Quoted(duplicate.key) + " appears again" + first +
                    ": only the first is read";
        } else if (duplicate.path.size() == 1) {
            line += "key " + Quoted(duplicate.key) + " appears again in section " +
                    Quoted(duplicate.path.front()) + first + ": the last one is read";
        } else {
            std::string path;
            // Joins the keys with slashes: {"ALARM", "x"} becomes "ALARM/x".
            for (const std::string& key : duplicate.path) path += (path.empty() ? "" : "/") + key;
            line += "key " + Quoted(duplicate.key) + " appears again in " + Quoted(path) + first;
        }
        warnings.push_back(line);
    }
    for (const YamlSection& section : outline.sections) {
        if (!IsSection(section.name)) {
            warnings.push_back(UnknownSection(section.name, name, section.place));
        } else if (section.kind == YamlSection::kText && outline.complete) {
            // A list gets no warning here; YamlErrorCause names it once the reader has failed.
            warnings.push_back(At(name, section.place) + "section " + Quoted(section.name) +
                               " is a text, not a mapping of names to values: none of it is "
                               "read");
        }
    }
    if (outline.later_document) {
        warnings.push_back(At(name, *outline.later_document) +
                           "a second YAML document starts here: the reader takes the first "
                           "document only, and nothing from here on is read");
    }
    return warnings;
}

// The first line at or before `last` (any, when 0) whose indentation holds
// a tab, and the tab's place.
std::optional<TextPlace> TabIndentation(const std::string& text, int last) {
    int line = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++line;
        // A tab after the line of the error did not cause it.
        if (last != 0 && line > last) break;
        const std::string_view row(text.data() + start, end - start);
        const std::size_t content = row.find_first_not_of(" \t");
        const std::size_t tab = row.find('\t');
        // Without a tab `tab` is npos, which is never below `content`. Lines that are blank or
        // hold only a comment are passed over, as is the '\r' left on a blank line with a Windows
        // ending.
        if (content != std::string_view::npos && tab < content && row[content] != '#' &&
            row[content] != '\r') {
            // In "  \tkey: 1" the tab is at index 2 and the content at 3, so column 3 is reported.
            return TextPlace{line, static_cast<int>(tab + 1)};
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

// The ending is compared exactly: a name in ".yml" or ".YAML" is scanned as INI.
std::vector<std::string> ThresholdTextWarnings(const std::string& name, const std::string& text) {
    return EndsWith(name, ".yaml") ? YamlWarnings(name, text) : IniWarnings(name, text);
}

// Returns the first cause found, in a fixed order: tab, merge key, list. The tab search needs only
// the raw text, so it works even where the parser stops early.
std::optional<std::string> YamlErrorCause(const std::string& name, const std::string& text,
                                          int mode, int line) {
    if (const std::optional<TextPlace> tab = TabIndentation(text, line)) {
        return At(name, *tab) + "a tab in the indentation: YAML indents with spaces only";
    }
    const OperatorModeFacts& facts = FactsOf(mode);
    // Whether the mode takes this section from the file. A merge key or list in a section that the
    // mode ignores is not blamed for the error.
    const auto read = [&facts](const std::string& section) {
        return (section == kAiSection && facts.file_ai) ||
               (section == kAlarmSection && facts.file_alarms != AlarmEntries::kIgnored);
    };
    const YamlOutline outline = OutlineYaml(text);
    for (const auto& [section, place] : outline.merge_keys) {
        if (!read(section)) continue;
        return At(name, place) + "merge key \"<<\" in section " + Quoted(section) +
               ": the reader does not merge mappings; write the entries out";
    }
    for (const YamlSection& section : outline.sections) {
        // A list without entries is not named as a cause.
        if (section.kind != YamlSection::kList || section.empty || !read(section.name)) continue;
        return At(name, section.place) + "section " + Quoted(section.name) +
               " is a list; the reader needs a mapping of names to values";
    }
    return std::nullopt;
}
