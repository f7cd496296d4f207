/*
 * Reads the list of devices and checks all of it before returning any; the first problem throws
 * through Fail, which puts its location in front of the message. LoadConfiguration checks the
 * shape of each entry and its data id, then hands "host" to CheckHostTables. What the host tables
 * may hold is laid down in constant arrays of names and kinds, which CheckMembers and
 * CheckHostValue apply, calling each other for nested objects. Beyond being an object, "settings"
 * is passed on unchecked.
 */
#include "host/qz_host/run/configuration.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/json_document.h"
#include "host/qz_host/run/nearest_key.h"
#include "unidata/settings_text.h"

namespace {

// The value passed as `where` decides the location shown, so callers pass the offending value
// itself, or the object that lacks something.
[[noreturn]] void Fail(const std::string& path, const Json::Value& where,
                       const std::string& message) {
    throw HostError(kExitUsage, JsonLocation(path, where) + ": " + message);
}

unsigned DataIdOf(const std::string& path, const Json::Value& value) {
    // isUInt goes by value, not by spelling: 7 and 7.0 pass, while -1, 7.5, 4294967296 and the
    // text "7" are refused.
    if (!value.isUInt())
        Fail(path, value, "\"dataId\" must be a whole number from 0 to 4294967295");
    return value.asUInt();
}

// A value for a message: its kind, or a number as written.
std::string Described(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return "null";
        case Json::booleanValue:
            return "a boolean";
        case Json::stringValue:
            return "a text";
        case Json::arrayValue:
            return "a list";
        case Json::objectValue:
            return "an object";
        // What remains are the signed, unsigned and real numbers, all of which asString can
        // convert.
        default:
            return value.asString();
    }
}

// The members of an object that are none of `known`.
void RefuseUnknownMembers(const std::string& path, const Json::Value& object, const char* what,
                          const std::vector<std::string_view>& known) {
    std::string list;
    // Builds the list for the message, such as "dataId, settings, host"; the first name gets no
    // separator.
    for (std::string_view name : known) list.append(list.empty() ? "" : ", ").append(name);
    for (const std::string& name : object.getMemberNames()) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        // There may be no near enough name, and then the message ends after the list.
        const std::optional<std::string_view> meant = NearestKey(name, known);
        Fail(path, object[name],
             "unknown member \"" + name + "\" (" + what + " has " + list +
                 (meant ? "; did you mean \"" + std::string(*meant) + "\"?)" : ")"));
    }
}

// What a value of a host table must be, as the controller's host takes it.
enum class HostValue { kLevel, kNumber, kSeconds, kChangeOfValue };

// In kHostTables the kind applies to each entry inside the named table; in kChangeOfValueMembers
// it applies to the named member itself.
struct HostMember {
    const char* name;
    HostValue value;
};

// "host": per table, the kind of its entries' values.
constexpr HostMember kHostTables[] = {{"alarmLevels", HostValue::kLevel},
                                      {"alarmThresholds", HostValue::kNumber},
                                      {"baoSettings", HostValue::kChangeOfValue}};

// A change-of-value setting of "baoSettings".
constexpr HostMember kChangeOfValueMembers[] = {{"absolute", HostValue::kNumber},
                                                {"percentage", HostValue::kNumber},
                                                {"periodMinutes", HostValue::kNumber},
                                                {"lastReportTime", HostValue::kSeconds},
                                                {"lastReportedValue", HostValue::kNumber}};

// The array size is deduced, so a new row is accepted and listed in messages without further
// change. The views point at the string literals in the rows and stay valid after the vector is
// gone.
template <std::size_t N>
std::vector<std::string_view> NamesOf(const HostMember (&members)[N]) {
    std::vector<std::string_view> names;
    for (const HostMember& member : members) names.push_back(member.name);
    return names;
}

// The members of an object, as `members` says they must be.
template <std::size_t N>
void CheckMembers(const std::string& path, const Json::Value& object, const std::string& what,
                  const HostMember (&members)[N]);

// `name` is the phrase that opens the message and grows with each level. A text for "absolute" in
// entry "3" of "baoSettings" gives: "baoSettings" member "3" member "absolute" must be a number,
// not a text. Each case either returns or throws, so none runs into the next.
void CheckHostValue(const std::string& path, const Json::Value& value, const std::string& name,
                    HostValue kind) {
    switch (kind) {
        case HostValue::kLevel:
            if (value.isInt()) return;
            Fail(path, value,
                 name + " must be a whole number from " + std::to_string(INT_MIN) + " to " +
                     std::to_string(INT_MAX) + ", not " + Described(value));
        case HostValue::kSeconds:
            if (value.isUInt()) return;
            Fail(path, value,
                 name + " must be a whole number from 0 to 4294967295, not " + Described(value));
        case HostValue::kNumber:
            // isDouble is true for whole numbers as well, so 5 is as good as 5.0; a boolean or a
            // numeric text is not.
            if (value.isDouble()) return;
            Fail(path, value, name + " must be a number, not " + Described(value));
        case HostValue::kChangeOfValue:
            if (!value.isObject()) Fail(path, value, name + " must be an object");
            // The nesting ends here, because no row of kChangeOfValueMembers is itself of kind
            // kChangeOfValue.
            CheckMembers(path, value, name, kChangeOfValueMembers);
            return;
    }
}

template <std::size_t N>
void CheckMembers(const std::string& path, const Json::Value& object, const std::string& what,
                  const HostMember (&members)[N]) {
    RefuseUnknownMembers(path, object, what.c_str(), NamesOf(members));
    for (const HostMember& member : members) {
        const Json::Value* value = FindMember(object, member.name);
        // Every member is optional; one that is absent is passed over and gets no default here.
        if (value == nullptr) continue;
        CheckHostValue(path, *value, what + " member \"" + member.name + "\"", member.value);
    }
}

// The host's own tables: each an object of ids, whose values are as the
// table says.
void CheckHostTables(const std::string& path, const Json::Value& host) {
    RefuseUnknownMembers(path, host, "\"host\"", NamesOf(kHostTables));
    for (const HostMember& table : kHostTables) {
        const Json::Value* entries = FindMember(host, table.name);
        if (entries == nullptr) continue;
        const std::string name = std::string("\"") + table.name + "\"";
        if (!entries->isObject()) Fail(path, *entries, name + " must be an object");
        // An iterator rather than a range loop, because the message needs the key of the entry.
        for (auto it = entries->begin(); it != entries->end(); ++it) {
            CheckHostValue(path, *it, name + " member \"" + it.name() + "\"", table.value);
        }
    }
}

}  // namespace

std::vector<DeviceConfig> LoadConfiguration(const std::string& path) {
    const Json::Value root = ReadJsonDocument(path);
    if (!root.isArray()) Fail(path, root, "the configuration must be a list of devices");
    // Tested after isArray, since an empty object or null would also count as empty.
    if (root.empty()) Fail(path, root, "the configuration lists no device");
    std::vector<DeviceConfig> devices;
    std::set<unsigned> seen;
    for (const Json::Value& entry : root) {
        if (!entry.isObject()) Fail(path, entry, "a device must be an object");
        RefuseUnknownMembers(path, entry, "a device", {"dataId", "settings", "host"});
        // Tested before the lookup: on a const object, operator[] gives a null value for a missing
        // member, which would then be reported as a wrong "dataId".
        if (!entry.isMember("dataId")) Fail(path, entry, "a device needs a \"dataId\"");
        DeviceConfig device;
        device.data_id = DataIdOf(path, entry["dataId"]);
        // insert reports false for an id that is already in the set, so of two devices with id 5
        // the second is the one located in the error.
        if (!seen.insert(device.data_id).second) {
            Fail(path, entry["dataId"],
                 "data id " + std::to_string(device.data_id) + " is given to more than one device");
        }
        for (const char* member : {"settings", "host"}) {
            // get returns a copy, which this reference keeps alive for the pass; a missing member
            // becomes an empty object and passes. The error uses entry[member] to point at the
            // value in the document.
            const Json::Value& value = entry.get(member, Json::Value(Json::objectValue));
            if (!value.isObject()) {
                Fail(path, entry[member], std::string("\"") + member + "\" must be an object");
            }
        }
        device.settings = entry.get("settings", Json::Value(Json::objectValue));
        device.host = entry.get("host", Json::Value(Json::objectValue));
        CheckHostTables(path, device.host);
        devices.push_back(std::move(device));
    }
    return devices;
}
