/*
 * Answers the typed questions about an event from its JSON value, giving nothing for a member that
 * is absent or does not fit. Kind tests for an object first, since a lookup by key in an array or
 * a text throws.
 */
#include "host/qz_host/timeline/timeline_event_fields.h"

std::string JsonEventFields::Kind() const {
    if (!event_.isObject()) return std::string();
    const Json::Value& kind = event_["event"];
    return kind.isString() ? kind.asString() : std::string();
}

bool JsonEventFields::Has(const char* key) const { return event_.isMember(key); }

std::optional<unsigned> JsonEventFields::Whole(const char* key) const {
    const Json::Value& value = event_[key];
    // 3.0 counts as whole and reads as 3; -1 gives nothing.
    if (!value.isIntegral() || !value.isUInt()) return std::nullopt;
    return value.asUInt();
}

std::optional<std::string> JsonEventFields::Text(const char* key) const {
    const Json::Value& value = event_[key];
    if (!value.isString()) return std::nullopt;
    return value.asString();
}

std::optional<std::vector<std::pair<std::string, int>>> JsonEventFields::Numbers(
    const char* key) const {
    const Json::Value& object = event_[key];
    if (!object.isObject()) return std::nullopt;
    std::vector<std::pair<std::string, int>> numbers;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One misfit refuses the whole object, never a part of it.
        if (!it->isIntegral() || !it->isInt()) return std::nullopt;
        numbers.emplace_back(it.name(), it->asInt());
    }
    return numbers;
}
