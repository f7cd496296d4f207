#include "host/qz_host/run/json_document.h"

#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <json/reader.h>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/file_reading.h"

namespace {

// The configuration is a few kilobytes; this much is surely not one.
constexpr std::size_t kLargestDocument = 16 * 1024 * 1024;

// The text of every document read, for the locations of its values.
std::map<std::string, std::string>& TextsRead() {
    static std::map<std::string, std::string> texts;
    return texts;
}

std::string ReadDocumentText(const std::string& path) {
    FileRead read = ReadWholeFile(path, kLargestDocument);
    const std::string name = path == "-" ? "standard input" : path;
    if (read.status == FileRead::kFolder) {
        throw HostError(kExitUsage, name + " is a folder, not a configuration file");
    }
    if (read.status != FileRead::kRead) {
        throw HostError(kExitUsage, "cannot read " + name + ": " + read.problem);
    }
    DropByteOrderMark(read.bytes);
    return TextsRead()[path] = std::move(read.bytes);
}

// Line and column (both from 1) of a byte offset; a column counts
// characters, not the bytes of their UTF-8 encoding.
std::pair<unsigned, unsigned> LineAndColumn(const std::string& text, std::size_t offset) {
    unsigned line = 1;
    unsigned column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

std::string Location(const std::string& path, const std::string& text, std::size_t offset) {
    const auto [line, column] = LineAndColumn(text, offset);
    return (path == "-" ? "standard input" : path) + ":" + std::to_string(line) + ":" +
           std::to_string(column);
}

// The offset of the first byte after `offset` that is neither white space
// nor part of a comment.
std::size_t SkipBlank(const std::string& text, std::size_t offset) {
    while (offset < text.size()) {
        const char c = text[offset];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++offset;
        } else if (text.compare(offset, 2, "//") == 0) {
            offset = text.find('\n', offset);
            if (offset == std::string::npos) return text.size();
        } else if (text.compare(offset, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", offset + 2);
            if (end == std::string::npos) return offset;
            offset = end + 2;
        } else {
            break;
        }
    }
    return offset;
}

void AppendUtf8(unsigned code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The four hex digits at `at`, or nothing.
std::optional<unsigned> HexQuad(const std::string& text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned code = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        code <<= 4;
        if (c >= '0' && c <= '9') {
            code |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            code |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            code |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return code;
}

// Decodes the string whose opening quote is at `at`; returns the offset
// after its closing quote. The document was parsed already, so its strings
// are well formed.
std::size_t ReadString(const std::string& text, std::size_t at, std::string& decoded) {
    decoded.clear();
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            decoded += text[i++];
            continue;
        }
        const char escaped = text[i + 1];
        i += 2;
        if (escaped != 'u') {
            // '"', '\\' and '/' stand for themselves.
            static constexpr std::string_view kLetters = "bfnrt";
            static constexpr std::string_view kControls = "\b\f\n\r\t";
            const std::size_t which = kLetters.find(escaped);
            decoded += which == std::string_view::npos ? escaped : kControls[which];
            continue;
        }
        std::optional<unsigned> code = HexQuad(text, i);
        if (!code) continue;
        i += 4;
        if (*code >= 0xD800 && *code < 0xDC00 && text.compare(i, 2, "\\u") == 0) {
            const std::optional<unsigned> low = HexQuad(text, i + 2);
            if (low && *low >= 0xDC00 && *low < 0xE000) {
                *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                i += 6;
            }
        }
        AppendUtf8(*code, decoded);
    }
    return i + 1;
}

// The reader's own limit on nested lists and objects.
constexpr std::size_t kDeepestNesting = 1000;

// The offset of the first byte of `text` that a JSON text cannot hold, with
// what it is: a NUL, or a list or object nested deeper than the reader
// takes. Strings and comments are passed over as the reader passes them.
std::optional<std::pair<std::size_t, std::string>> Unreadable(const std::string& text) {
    std::size_t depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\0')
            return std::make_pair(at, std::string("a NUL byte, which no JSON text holds"));
        if (c == '"') {
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\0') {
                    return std::make_pair(at, std::string("a NUL byte, which no JSON text holds"));
                }
                if (text[at] == '\\') ++at;
            }
        } else if (text.compare(at, 2, "//") == 0 || text.compare(at, 2, "/*") == 0) {
            const std::size_t end = SkipBlank(text, at);
            if (end == at) break;  // an unclosed comment: the reader reports it
            at = end - 1;
        } else if (c == '[' || c == '{') {
            if (++depth > kDeepestNesting) {
                return std::make_pair(at, "lists and objects nested deeper than " +
                                              std::to_string(kDeepestNesting) + " levels");
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// What a text that is not UTF-8 JSON is, from its first bytes: UTF-32 or
// UTF-16, with or without its byte order mark (JSON begins with an ASCII
// character, so the zero bytes around it tell the width and the order).
// Nothing for any other text.
std::optional<std::string> OtherEncoding(const std::string& text) {
    if (text.size() < 2) return std::nullopt;
    unsigned char b[4] = {1, 1, 1, 1};  // bytes past the end count as not zero
    for (std::size_t i = 0; i < 4 && i < text.size(); ++i) {
        b[i] = static_cast<unsigned char>(text[i]);
    }
    if (b[2] == 0 && b[3] == 0 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] != 0 && b[1] == 0))) {
        return std::string("UTF-32 (little-endian)");
    }
    if (b[0] == 0 && b[1] == 0 && ((b[2] == 0xFE && b[3] == 0xFF) || (b[2] == 0 && b[3] != 0))) {
        return std::string("UTF-32 (big-endian)");
    }
    if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] != 0 && b[1] == 0)) {
        return std::string("UTF-16 (little-endian)");
    }
    if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] != 0)) {
        return std::string("UTF-16 (big-endian)");
    }
    return std::nullopt;
}

// One open object or list of the walk over a document.
struct Container {
    bool object = false;
    bool expects_key = true;                   // in an object: the next string is a member name
    std::map<std::string, std::size_t> names;  // member name to the offset of its first use
    std::string step;                          // the name or "[index]" of the value being read
    std::size_t index = 0;                     // in a list: the position of the next value
};

}  // namespace

Json::Value ReadJsonDocument(const std::string& path) {
    const std::string& text = ReadDocumentText(path);
    const std::string name = path == "-" ? "standard input" : path;
    if (const std::optional<std::string> encoding = OtherEncoding(text)) {
        throw HostError(kExitUsage, name + ": the text is " + *encoding +
                                        ", and a configuration is read as UTF-8: save it as UTF-8");
    }
    if (SkipBlank(text, 0) == text.size()) {
        throw HostError(kExitUsage,
                        name + (text.empty() ? ": the file is empty" : ": the file holds no JSON") +
                            "; a configuration is a JSON list of devices");
    }
    if (const auto unreadable = Unreadable(text)) {
        throw HostError(kExitUsage,
                        Location(path, text, unreadable->first) + ": " + unreadable->second);
    }
    // The one reader that reports its errors with offsets; jsoncpp 1.9.4 marks
    // it deprecated, later releases no longer do.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    Json::Value root;
    bool parsed = false;
    try {
        parsed = reader.parse(text, root, true);
    } catch (const std::exception& error) {
        // Unreadable passes over no text that the reader throws for; a
        // library's exception still ends no command.
        throw HostError(kExitUsage, name + ": the JSON reader failed: " + error.what());
    }
    if (!parsed) {
        const auto errors = reader.getStructuredErrors();
        std::size_t offset = errors.empty() ? 0 : static_cast<std::size_t>(errors[0].offset_start);
        std::string message = errors.empty() ? "not JSON" : errors[0].message;
        throw HostError(kExitUsage, Location(path, text, offset) + ": " + message);
    }
    const std::size_t rest = SkipBlank(text, static_cast<std::size_t>(root.getOffsetLimit()));
    if (rest < text.size()) {
        throw HostError(kExitUsage,
                        Location(path, text, rest) + ": unexpected text after the JSON document");
    }
    return root;
}

std::vector<JsonDuplicateKey> FindJsonDuplicateKeys(const std::string& path) {
    const std::string& text = TextsRead()[path];
    std::vector<JsonDuplicateKey> found;
    std::vector<Container> open;
    std::string name;
    const auto path_to_here = [&open] {
        std::vector<std::string> steps;
        for (std::size_t i = 0; i + 1 < open.size(); ++i) steps.push_back(open[i].step);
        return steps;
    };
    const auto value_starts = [&open] {
        if (!open.empty() && !open.back().object) {
            open.back().step = "[" + std::to_string(open.back().index) + "]";
        }
    };
    std::size_t at = SkipBlank(text, 0);
    while (at < text.size()) {
        const char c = text[at];
        if (c == '{' || c == '[') {
            value_starts();
            Container container;
            container.object = c == '{';
            open.push_back(std::move(container));
            ++at;
        } else if (c == '}' || c == ']') {
            if (!open.empty()) open.pop_back();
            ++at;
        } else if (c == ',') {
            if (!open.empty()) {
                open.back().expects_key = open.back().object;
                ++open.back().index;
            }
            ++at;
        } else if (c == ':') {
            if (!open.empty()) open.back().expects_key = false;
            ++at;
        } else if (c == '"') {
            const std::size_t start = at;
            at = ReadString(text, at, name);
            if (!open.empty() && open.back().object && open.back().expects_key) {
                Container& object = open.back();
                object.step = name;
                const auto [first, inserted] = object.names.emplace(name, start);
                if (!inserted) {
                    const auto [line, column] = LineAndColumn(text, first->second);
                    found.push_back(
                        {path_to_here(), name, Location(path, text, start), line, column});
                }
            } else {
                value_starts();
            }
        } else {
            // A number or a literal: up to the next delimiter.
            value_starts();
            while (at < text.size() &&
                   std::string_view(",:]} \t\r\n/").find(text[at]) == std::string_view::npos) {
                ++at;
            }
        }
        at = SkipBlank(text, at);
    }
    return found;
}

std::string JsonLocation(const std::string& path, const Json::Value& value) {
    return Location(path, TextsRead()[path], static_cast<std::size_t>(value.getOffsetStart()));
}
