#include "host/qz_host/json_document.h"

#include <exception>
#include <map>

#include <json/reader.h>

#include "host/qz_host/errors.h"
#include "host/qz_host/file_reading.h"

namespace {

// The configuration is a few kilobytes; this much is surely not one.
constexpr std::size_t kLargestDocument = 16 * 1024 * 1024;
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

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
    // Some editors start a UTF-8 file with a byte-order mark; it is no part
    // of the document.
    if (read.bytes.compare(0, 3, kByteOrderMark) == 0) read.bytes.erase(0, 3);
    return TextsRead()[path] = std::move(read.bytes);
}

// Line and column (both from 1) of a byte offset; a column counts
// characters, not the bytes of their UTF-8 encoding.
std::string Location(const std::string& path, const std::string& text, std::size_t offset) {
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

}  // namespace

Json::Value ReadJsonDocument(const std::string& path) {
    const std::string& text = ReadDocumentText(path);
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
        // The reader refuses lists and objects nested beyond its stack limit.
        throw HostError(kExitUsage,
                        path + ": lists and objects nested too deeply (" + error.what() + ")");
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

std::string JsonLocation(const std::string& path, const Json::Value& value) {
    return Location(path, TextsRead()[path], static_cast<std::size_t>(value.getOffsetStart()));
}
