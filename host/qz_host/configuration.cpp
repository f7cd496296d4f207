/*
 * Turns a JSON document into the list of devices to run, checking its shape as it goes. The first
 * mistake ends the load with a HostError that carries the position of the offending value, so a
 * caller gets either a complete list or none.
 */
#include "host/qz_host/configuration.h"

#include <set>

#include "host/qz_host/errors.h"
#include "host/qz_host/json_document.h"

namespace {

// `where` must belong to the document read from `path`, because its stored offset is what yields
// the line and column.
[[noreturn]] void Fail(const std::string& path, const Json::Value& where,
                       const std::string& message) {
    throw HostError(kExitUsage, JsonLocation(path, where) + ": " + message);
}

unsigned DataIdOf(const std::string& path, const Json::Value& value) {
    // The text "7", -1 and 1.5 all fail this test, so asUInt below cannot throw.
    if (!value.isUInt())
        Fail(path, value, "\"dataId\" must be a whole number from 0 to 4294967295");
    return value.asUInt();
}

}  // namespace

std::vector<DeviceConfig> LoadConfiguration(const std::string& path) {
    const Json::Value root = ReadJsonDocument(path);
    if (!root.isArray()) Fail(path, root, "the configuration must be a list of devices");
    if (root.empty()) Fail(path, root, "the configuration lists no device");
    std::vector<DeviceConfig> devices;
    std::set<unsigned> seen;
    for (const Json::Value& entry : root) {
        if (!entry.isObject()) Fail(path, entry, "a device must be an object");
        for (const std::string& name : entry.getMemberNames()) {
            // Refusing other names keeps a misspelt member from being silently ignored.
            if (name != "dataId" && name != "settings" && name != "host") {
                Fail(path, entry[name],
                     "unknown member \"" + name + "\" (a device has dataId, settings, host)");
            }
        }
        if (!entry.isMember("dataId")) Fail(path, entry, "a device needs a \"dataId\"");
        DeviceConfig device;
        device.data_id = DataIdOf(path, entry["dataId"]);
        // insert reports false in `second` when the id is already in the set.
        if (!seen.insert(device.data_id).second) {
            Fail(path, entry["dataId"],
                 "data id " + std::to_string(device.data_id) + " is given to more than one device");
        }
        for (const char* member : {"settings", "host"}) {
            // An absent member becomes an empty object and passes, so Fail is reached only for a
            // member that exists and has a position.
            const Json::Value& value = entry.get(member, Json::Value(Json::objectValue));
            if (!value.isObject()) {
                Fail(path, entry[member], std::string("\"") + member + "\" must be an object");
            }
        }
        device.settings = entry.get("settings", Json::Value(Json::objectValue));
        device.host = entry.get("host", Json::Value(Json::objectValue));
        devices.push_back(std::move(device));
    }
    return devices;
}
