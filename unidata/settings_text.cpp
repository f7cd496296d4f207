#include "unidata/settings_text.h"

#include <cstdlib>

const Json::Value* FindMember(const Json::Value& object, std::string_view key) {
    if (!object.isObject()) return nullptr;
    return object.find(key.data(), key.data() + key.size());
}

std::optional<std::string> ValueText(const Json::Value& value, const char* key, const char* where) {
    if (value.isNull()) return std::nullopt;
    if (value.isArray() || value.isObject()) {
        // The JSON library's own error for a value without text, so that a
        // host catching Json::Exception catches this too.
        // Appended in place: a chain of + would compile a temporary and its
        // cleanup per part.
        std::string message(where);
        message.append(" member \"")
            .append(key)
            .append("\" is ")
            .append(value.isArray() ? "an array" : "an object")
            .append(", expected a number or a text");
        throw Json::LogicError(message);
    }
    return value.asString();
}

std::optional<std::string> MemberText(const Json::Value& object, const char* key,
                                      const char* where) {
    const Json::Value* member = FindMember(object, key);
    if (member == nullptr) return std::nullopt;
    return ValueText(*member, key, where);
}

std::string ThresholdEntryWhere(const std::string& name) {
    std::string where = kThresholdSettingKey;
    where.append(" \"");
    where.append(name).push_back('"');
    return where;
}

std::optional<int> MemberInt(const Json::Value& object, const char* key, const char* where) {
    std::optional<std::string> text = MemberText(object, key, where);
    if (!text) return std::nullopt;
    return SettingInt(*text);
}

int SettingInt(const std::string& text) { return std::atoi(text.c_str()); }

float SettingFloat(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }
