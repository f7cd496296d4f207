#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

// Settings values are read as text and converted as atoi/atof would, so a
// JSON number and a numeric string give the same result.

// The members of a device's settings that the engine and its drivers read.
inline constexpr char kAppSettingKey[] = "appSetting";
inline constexpr char kThresholdSettingKey[] = "thresholdSetting";
inline constexpr const char* kSettingsKeys[] = {kAppSettingKey, kThresholdSettingKey};

// Read-only member lookup: null when `object` is not an object or has no
// such member. Nothing is inserted.
const Json::Value* FindMember(const Json::Value& object, std::string_view key);

// The text of a member, or nothing when it is missing or null. A member that
// holds an array or an object has no text: that ends the settings call with
// Json::LogicError naming `where` and `key`.
std::optional<std::string> MemberText(const Json::Value& object, const char* key,
                                      const char* where);

// The same for a value that was already looked up.
std::optional<std::string> ValueText(const Json::Value& value, const char* key, const char* where);

// The `where` that names an entry of "thresholdSetting" in these errors:
// thresholdSetting "<name>".
std::string ThresholdEntryWhere(const std::string& name);

// atoi of the member's text, or nothing when it is missing or null.
std::optional<int> MemberInt(const Json::Value& object, const char* key, const char* where);

// The conversions themselves: atoi of a text, and atof narrowed to float.
int SettingInt(const std::string& text);
float SettingFloat(const std::string& text);
