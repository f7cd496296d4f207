#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <json/value.h>

namespace qz::fuzz {

// The input's bytes as text, NUL bytes included.
inline std::string TextOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Parses a JSON document as the host reads settings; null when the text is
// not JSON.
Json::Value ParseDocument(const std::string& text);

// The member of an object, or null when `object` is not an object or lacks
// it. Never inserts and never throws.
const Json::Value& MemberOf(const Json::Value& object, const char* key);

}  // namespace qz::fuzz
