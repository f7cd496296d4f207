#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>

// The members of one event as a timeline reads them. The events of every
// round (round, record, history, values) are read through the typed
// members, which a line's reader can answer without building a JSON value;
// the rarer events are read as the JSON value itself.
class EventFields {
public:
    virtual ~EventFields() = default;

    // The text of "event"; empty when there is none.
    virtual std::string Kind() const = 0;
    virtual bool Has(const char* key) const = 0;
    // A whole number from 0 to UINT_MAX, else nothing.
    virtual std::optional<unsigned> Whole(const char* key) const = 0;
    // A text member, else nothing.
    virtual std::optional<std::string> Text(const char* key) const = 0;
    // The members of an object member whose values are all whole numbers
    // within int, else nothing.
    virtual std::optional<std::vector<std::pair<std::string, int>>> Numbers(
        const char* key) const = 0;
    // The whole event.
    virtual const Json::Value& Value() const = 0;
};

// The fields of an event that is a JSON value already.
class JsonEventFields : public EventFields {
public:
    explicit JsonEventFields(const Json::Value& event) : event_(event) {}

    std::string Kind() const override;
    bool Has(const char* key) const override;
    std::optional<unsigned> Whole(const char* key) const override;
    std::optional<std::string> Text(const char* key) const override;
    std::optional<std::vector<std::pair<std::string, int>>> Numbers(const char* key) const override;
    const Json::Value& Value() const override { return event_; }

private:
    const Json::Value& event_;
};
