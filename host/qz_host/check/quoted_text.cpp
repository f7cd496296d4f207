/*
 * Turns text into printable ASCII for messages and builds the hint that follows an unknown name.
 * CodePoint cuts the text into characters, and Quoted copies or escapes them one by one.
 * EscapedCharacters passes single characters back through Quoted, so that Suggestion names them in
 * the form in which the quoted key shows them.
 */
#include "host/qz_host/check/quoted_text.h"

#include <cstdio>

namespace {

// The code point of the UTF-8 sequence at `at` and its length; a byte that
// starts no valid sequence stands for itself.
std::pair<unsigned, std::size_t> CodePoint(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // The size check keeps the loop below from reading past the end when a sequence is cut off.
    if (byte < 0x80 || at + length > text.size()) return {byte, 1};
    // The mask drops the length bits of the first byte: 0x1F, 0x0F or 0x07 remain for two, three
    // or four bytes. 0xD1 0x96 gives 0x11, then 0x11 << 6 | 0x16 = 0x456.
    unsigned code = byte & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {byte, 1};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

std::string Escape(unsigned code) {
    // Holds the longest result, twelve characters of a surrogate pair, and the final zero.
    char text[16];
    if (code > 0xFFFF) {
        // As JSON writes it: a surrogate pair.
        const unsigned rest = code - 0x10000;
        std::snprintf(text, sizeof text, "\\u%04x\\u%04x", 0xD800 + (rest >> 10),
                      0xDC00 + (rest & 0x3FF));
    } else {
        std::snprintf(text, sizeof text, "\\u%04x", code);
    }
    return text;
}

// The characters of `text` that Quoted escapes beyond a quote or
// backslash, each once, as it escapes them, joined with " and ".
std::string EscapedCharacters(std::string_view text) {
    std::string found;
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = CodePoint(text, at);
        const std::string_view character = text.substr(at, length);
        at += length;
        if (code >= 0x20 && code < 0x7F) continue;
        const std::string quoted = Quoted(character);
        // Without the quotes that Quoted puts around it.
        const std::string escaped = quoted.substr(1, quoted.size() - 2);
        if (found.find(escaped) != std::string::npos) continue;
        found += (found.empty() ? "" : " and ") + escaped;
    }
    return found;
}

}  // namespace

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = CodePoint(text, at);
        at += length;
        if (code == '"' || code == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(code);
        } else if (code == '\t') {
            quoted += "\\t";
        } else if (code == '\n') {
            quoted += "\\n";
        } else if (code == '\r') {
            quoted += "\\r";
        } else if (code < 0x20 || code >= 0x7F) {
            quoted += Escape(code);
        } else {
            quoted += static_cast<char>(code);
        }
    }
    return quoted + "\"";
}

std::string Suggestion(std::string_view key, const std::optional<std::string_view>& meant) {
    if (!meant) return std::string();
    std::string text = " (did you mean " + Quoted(*meant) + "?";
    if (const std::string escaped = EscapedCharacters(key); !escaped.empty()) {
        text += " the key holds " + escaped + ", not a letter of it, however alike they look";
    }
    return text + ")";
}
