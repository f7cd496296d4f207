#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>

#include "host/qz_host/timeline/timeline_event_fields.h"

// A line of JSON read without building a JSON value, for the events that
// come every round: Scan checks that the line is one JSON object and finds
// its members, whose values are converted only when asked for. A line that
// Scan does not take (not JSON, or beyond what it reads: nesting deeper than
// a few levels, very many members) is for the JSON library to read or refuse;
// Scan takes no line the library refuses.
class ScannedEvent : public EventFields {
public:
    bool Scan(std::string_view line);

    std::string Kind() const override;
    bool Has(const char* key) const override;
    std::optional<unsigned> Whole(const char* key) const override;
    std::optional<std::string> Text(const char* key) const override;
    std::optional<std::vector<std::pair<std::string, int>>> Numbers(const char* key) const override;
    // The JSON library's value of the line, made when first asked for.
    const Json::Value& Value() const override;

    struct Member {
        std::string_view key;    // as written, between its quotes
        std::string_view value;  // as written
        bool escaped = false;    // a text value with a backslash in it
    };

private:
    const Member* Find(std::string_view key) const;

    std::string_view line_;
    std::vector<Member> members_;
    mutable std::optional<Json::Value> value_;
};
