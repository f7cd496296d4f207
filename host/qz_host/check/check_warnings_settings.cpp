#include "host/qz_host/check/check_warnings_settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>

#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"
#include "host/qz_host/check/quoted_text.h"
#include "host/qz_host/run/json_document.h"
#include "host/qz_host/run/nearest_key.h"
#include "unidata/band_threshold_settings.h"
#include "unidata/mobile_threshold_settings.h"
#include "unidata/settings_text.h"

namespace {

// The value as the settings show it: a text in quotes, escaped, a number
// bare.
std::string Shown(const Json::Value& value) {
    return value.isString() ? Quoted(value.asString()) : value.asString();
}

// A text read as a number, by one rule for every key: the number alone is
// the number; the same with blanks before or after it, a plus sign or NUL
// bytes at its end is the number written with something more, which the
// device's conversions pass over but a reader may not see; anything else
// is none.
struct NumberText {
    std::optional<double> number;
    std::string more;  // what is written beside the number, or empty
};

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

NumberText ReadNumberText(const std::string& text) {
    std::string_view rest(text);
    std::vector<std::string> more;
    std::size_t lead = 0;
    while (lead < rest.size() && IsBlank(rest[lead])) ++lead;
    if (lead != 0) more.push_back("a blank before it");
    rest.remove_prefix(lead);
    bool nul = false;
    bool trailing = false;
    while (!rest.empty() && (IsBlank(rest.back()) || rest.back() == '\0')) {
        (rest.back() == '\0' ? nul : trailing) = true;
        rest.remove_suffix(1);
    }
    if (trailing) more.push_back("a blank after it");
    if (nul) more.push_back("a NUL byte");
    if (!rest.empty() && rest.front() == '+') {
        more.push_back("a plus sign");
        rest.remove_prefix(1);
        if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) return {};
    }
    const std::string digits(rest);
    if (digits.empty() || IsBlank(digits.front()) || digits.find('\0') != std::string::npos) {
        return {};
    }
    char* end = nullptr;
    const double number = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size() || !std::isfinite(number)) return {};
    std::string said;
    for (std::size_t i = 0; i < more.size(); ++i) {
        if (i != 0) said += i + 1 == more.size() ? " and " : ", ";
        said += more[i];
    }
    return {number, said};
}

// Whether the text is a finite number, alone or with something more.
std::optional<double> WholeNumber(const std::string& text) { return ReadNumberText(text).number; }

// What is written beside the number of a text value, or empty.
std::string WrittenBeside(const Json::Value& value) {
    return value.isString() ? ReadNumberText(value.asString()).more : std::string();
}

// The number a value says, when it says one: a JSON number, or a text that
// is a number. A boolean says none.
std::optional<double> Denoted(const Json::Value& value) {
    if (value.isBool()) return std::nullopt;
    if (value.isNumeric()) return value.asDouble();
    return WholeNumber(value.asString());
}

// Whether the value is one that the device reads: a scalar that is not null.
bool Readable(const Json::Value* value) {
    return value != nullptr && !value->isNull() && !value->isArray() && !value->isObject();
}

const char* KindOf(const Json::Value& value) {
    if (value.isArray()) return "an array";
    if (value.isString()) return "a text";
    if (value.isBool()) return "a boolean";
    return "a number";
}

std::string FloatText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// What a key of its kind reads as, for a reader.
std::string Reading(const SettingFacts& setting, long long read) {
    const std::string number = std::to_string(read);
    switch (setting.kind) {
        case SettingKind::kOperatorMode:
            return "operator mode " + number;
        case SettingKind::kChannel:
            return "DI channel " + number;
        case SettingKind::kLevel:
            return "level " + number;
        case SettingKind::kAlarmDelay:
        case SettingKind::kClearDelay:
            break;
    }
    return number + " s";
}

// A bound for a reader: int's own are "int".
std::string BoundText(long long bound) {
    return bound == INT_MAX || bound == INT_MIN ? std::string("int") : std::to_string(bound);
}

// How an integer value differs from a whole number within `min`..`max`
// that is read as `expected` gives for it, or nothing. `beyond` follows the
// upper bound in the text.
template <typename Expected>
std::optional<std::string> IntegerFlaw(const Json::Value& value, long long read, long long min,
                                       long long max, const char* beyond, Expected expected) {
    const std::string is = "is " + Shown(value) + ", ";
    if (value.isBool()) return is + "a boolean";
    const std::optional<double> number = Denoted(value);
    if (!number) return is + "not a number";
    if (const std::string more = WrittenBeside(value); !more.empty()) {
        return is + "a number with " + more;
    }
    if (*number != std::floor(*number)) return is + "not a whole number";
    if (*number < static_cast<double>(min)) return is + "below " + BoundText(min);
    if (*number > static_cast<double>(max)) return is + "beyond " + BoundText(max) + beyond;
    if (read != expected(static_cast<long long>(*number))) return is + "not a decimal number";
    return std::nullopt;
}

std::optional<std::string> SettingFlaw(const SettingFacts& setting, const Json::Value& value,
                                       long long read) {
    const bool delay =
        setting.kind == SettingKind::kAlarmDelay || setting.kind == SettingKind::kClearDelay;
    return IntegerFlaw(value, read, setting.min, setting.max, delay ? " s, the longest delay" : "",
                       [&setting](long long number) {
                           return setting.kind == SettingKind::kLevel ? (number != 0 ? 1 : 0)
                                                                      : number;
                       });
}

std::vector<std::string_view> AppSettingKeys();
std::vector<std::string_view> BandEntryKeys();
std::vector<std::string_view> MobileEntryKeys();

// The object of the settings that reads `key`, other than `where`, as a
// message names it; nothing when no other reads it.
std::optional<std::string> HomeOf(const std::string& key, const std::string& where) {
    const auto holds = [&key](const std::vector<std::string_view>& keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    const std::string app = std::string("\"") + kAppSettingKey + "\"";
    const std::string entry = std::string("an entry of \"") + kThresholdSettingKey + "\"";
    if (where != app && holds(AppSettingKeys())) return app;
    if (where != "the settings" && holds({std::begin(kSettingsKeys), std::end(kSettingsKeys)})) {
        return std::string("the settings");
    }
    const std::string in_entry = std::string(kThresholdSettingKey) + " ";
    if (where.compare(0, in_entry.size(), in_entry) != 0 &&
        (holds(BandEntryKeys()) || holds(MobileEntryKeys()))) {
        return entry;
    }
    return std::nullopt;
}

// Warnings that name a member of the configuration by its position.
class Warnings {
public:
    explicit Warnings(const std::string& config_path) : config_path_(config_path) {}

    void Add(const Json::Value& at, const std::string& text) {
        texts_.push_back(JsonLocation(config_path_, at) + ": " + text);
    }
    // A warning of a member that may be missing from the document, at the
    // value that stands for it; without one it names no place.
    void Add(const Json::Value* at, const std::string& text) {
        if (at != nullptr) return Add(*at, text);
        texts_.push_back(text);
    }

    // The members of `object` that are none of `known`, named as in `where`.
    // One that another object of the settings reads says which.
    void UnknownKeys(const Json::Value& object, const std::string& where,
                     const std::vector<std::string_view>& known) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string key = it.name();
            if (std::find(known.begin(), known.end(), key) != known.end()) continue;
            const std::string unknown =
                "unknown key " + Quoted(key) + " in " + where + ", not read";
            if (const std::optional<std::string> home = HomeOf(key, where)) {
                Add(*it, unknown + ": it belongs in " + *home);
            } else {
                Add(*it, unknown + Suggestion(key, NearestKey(key, known)));
            }
        }
    }

    std::vector<std::string> Take() { return std::move(texts_); }

private:
    const std::string& config_path_;
    std::vector<std::string> texts_;
};

std::vector<std::string_view> AppSettingKeys() {
    std::vector<std::string_view> keys;
    for (const SettingFacts& setting : kSettings) keys.push_back(setting.key);
    return keys;
}

}  // namespace

std::vector<InputChannel> InputChannels(const Json::Value* app) {
    std::vector<InputChannel> channels;
    for (std::size_t input = 0; input < std::size(kInputFacts); ++input) {
        const SettingFacts& setting = InputSetting(input, SettingKind::kChannel);
        const Json::Value* value =
            app != nullptr && app->isObject() ? FindMember(*app, setting.key) : nullptr;
        if (Readable(value)) {
            channels.push_back({ReadSetting(setting, value->asString()), value});
        } else {
            channels.push_back({setting.default_value, nullptr});
        }
    }
    return channels;
}

namespace {

void CheckAppSetting(const Json::Value& app, Warnings& warnings) {
    warnings.UnknownKeys(app, std::string("\"") + kAppSettingKey + "\"", AppSettingKeys());
    for (const SettingFacts& setting : kSettings) {
        const Json::Value* value = FindMember(app, setting.key);
        if (!Readable(value)) continue;
        const long long read = ReadSetting(setting, value->asString());
        if (const auto flaw = SettingFlaw(setting, *value, read)) {
            warnings.Add(*value, std::string("\"") + kAppSettingKey + "\" member \"" + setting.key +
                                     "\" " + *flaw + ": reads as " + Reading(setting, read));
        }
    }
    const std::vector<InputChannel> channels = InputChannels(&app);
    for (std::size_t later = 1; later < channels.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (channels[earlier].channel != channels[later].channel) continue;
            const InputChannel& given =
                channels[later].member != nullptr ? channels[later] : channels[earlier];
            warnings.Add(*given.member, "inputs " + std::to_string(earlier + 1) + " and " +
                                            std::to_string(later + 1) + " both read DI channel " +
                                            std::to_string(channels[later].channel) +
                                            ": one contact gives both their supply alarms");
            break;
        }
    }
}

std::vector<std::string_view> BandEntryKeys() {
    std::vector<std::string_view> keys = {kBandEntryIdKey, kBandEntrySignalKey};
    for (const BandMembers& band : kBandMembers) {
        keys.insert(keys.end(), {band.value, band.recovery, band.level});
    }
    return keys;
}

std::vector<std::string_view> MobileEntryKeys() {
    std::vector<std::string_view> keys = {kMobileSignalNameKey};
    for (const MobileDescriptionPart& part : kMobileDescriptionParts) keys.push_back(part.key);
    return keys;
}

void CheckBandEntry(const std::string& name, const Json::Value& entry, Warnings& warnings) {
    const std::string where = ThresholdEntryWhere(name);
    warnings.UnknownKeys(entry, where, BandEntryKeys());
    for (const BandMembers& band : kBandMembers) {
        for (const char* key : {band.value, band.recovery, band.level}) {
            const Json::Value* value = FindMember(entry, key);
            if (!Readable(value)) continue;
            const std::string text = value->asString();
            if (text.empty()) continue;  // the band is not loaded
            const std::string member = where + " member \"" + key + "\" ";
            if (key == band.level) {
                const int read = SettingInt(text);
                const auto flaw = IntegerFlaw(*value, read, INT_MIN, INT_MAX, "",
                                              [](long long number) { return number; });
                if (flaw)
                    warnings.Add(*value, member + *flaw + ": reads as " + std::to_string(read));
                continue;
            }
            const float read = SettingFloat(text);
            if (value->isBool()) {
                warnings.Add(*value,
                             member + "is " + text + ", a boolean: reads as " + FloatText(read));
            } else if (!std::isfinite(read)) {
                warnings.Add(*value, member + "is " + Shown(*value) + ", not finite: reads as " +
                                         FloatText(read) + ", which no value passes");
            } else if (!WholeNumber(text)) {
                warnings.Add(*value, member + "is " + Shown(*value) + ", not a number: reads as " +
                                         FloatText(read));
            } else if (const std::string more = WrittenBeside(*value); !more.empty()) {
                warnings.Add(*value, member + "is " + Shown(*value) + ", a number with " + more +
                                         ": reads as " + FloatText(read));
            }
        }
    }
}

// "appSetting", when it is an object: what an input's key is missing from.
const Json::Value* AppSettingObject(const Json::Value& settings) {
    const Json::Value* app = FindMember(settings, kAppSettingKey);
    return app != nullptr && app->isObject() ? app : nullptr;
}

// A supply alarm delayed longer than this is easily taken for one that
// never comes.
constexpr long long kLongDelaySeconds = 3600;

}  // namespace

std::vector<std::string> UnsetLevelWarnings(const Json::Value& settings,
                                            const std::string& config_path) {
    Warnings warnings(config_path);
    const Json::Value* app = AppSettingObject(settings);
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        const SettingFacts& level = InputSetting(i, SettingKind::kLevel);
        const Json::Value* mode = app != nullptr ? FindMember(*app, level.key) : nullptr;
        if (mode != nullptr && !mode->isNull()) continue;
        warnings.Add(mode != nullptr ? mode : app, std::string("\"") + level.key +
                                                       "\" is not set: input " +
                                                       std::to_string(i + 1) + " (DI channel " +
                                                       std::to_string(TakenInput(app, i).channel) +
                                                       ") is in alarm while it reads 0");
    }
    return warnings.Take();
}

InputDelays DelaysOf(const Json::Value& settings, std::size_t input,
                     const std::string& config_path) {
    Warnings warnings(config_path);
    const Json::Value* app = AppSettingObject(settings);
    const InputTaken taken = TakenInput(app, input);
    InputDelays delays{taken.channel, taken.alarm_delay, taken.clear_delay, {}};
    const std::string number = std::to_string(input + 1);
    const struct {
        SettingKind kind;
        long long seconds;
        const char* after;
    } kinds[] = {{SettingKind::kAlarmDelay, delays.alarm, "is raised only after the fault"},
                 {SettingKind::kClearDelay, delays.recovery, "clears only after normal"}};
    for (const auto& kind : kinds) {
        if (kind.seconds <= kLongDelaySeconds) continue;
        const char* key = InputSetting(input, kind.kind).key;
        warnings.Add(app != nullptr ? FindMember(*app, key) : nullptr,
                     std::string("\"") + key + "\" is " + std::to_string(kind.seconds) +
                         " s, longer than an hour: input " + number + "'s alarm " + kind.after +
                         " has lasted that long");
    }
    delays.warnings = warnings.Take();
    return delays;
}

std::vector<std::string> SettingsWarnings(const Json::Value& settings,
                                          const OperatorModeFacts& mode,
                                          const std::string& config_path) {
    Warnings warnings(config_path);
    warnings.UnknownKeys(settings, "the settings",
                         {std::begin(kSettingsKeys), std::end(kSettingsKeys)});
    const Json::Value* app = FindMember(settings, kAppSettingKey);
    if (app != nullptr && !app->isNull() && !app->isObject()) {
        warnings.Add(*app, std::string("\"") + kAppSettingKey + "\" is " + KindOf(*app) +
                               ", not an object: none of it is read");
    } else if (app != nullptr && app->isObject()) {
        CheckAppSetting(*app, warnings);
    }
    const Json::Value* thresholds = FindMember(settings, kThresholdSettingKey);
    if (thresholds != nullptr && thresholds->isObject()) {
        for (auto it = thresholds->begin(); it != thresholds->end(); ++it) {
            if (!it->isObject()) continue;
            if (mode.settings_form == SettingsForm::kBands) {
                CheckBandEntry(it.name(), *it, warnings);
            } else if (mode.settings_form == SettingsForm::kMobile) {
                warnings.UnknownKeys(*it, ThresholdEntryWhere(it.name()), MobileEntryKeys());
            }
        }
    }
    return warnings.Take();
}

std::vector<std::string> SharedChannelWarnings(const Json::Value& settings,
                                               const std::vector<DeviceChannels>& earlier,
                                               const std::string& config_path) {
    Warnings warnings(config_path);
    const std::vector<InputChannel> channels = InputChannels(FindMember(settings, kAppSettingKey));
    for (std::size_t input = 0; input < channels.size(); ++input) {
        const InputChannel& own = channels[input];
        for (const DeviceChannels& device : earlier) {
            const auto same = std::find_if(
                device.channels.begin(), device.channels.end(),
                [&own](const InputChannel& other) { return other.channel == own.channel; });
            if (same == device.channels.end()) continue;
            warnings.Add(own.member,
                         "input " + std::to_string(input + 1) + " reads DI channel " +
                             std::to_string(own.channel) + ", as input " +
                             std::to_string(same - device.channels.begin() + 1) + " of device " +
                             std::to_string(device.data_id) +
                             " does: one contact gives the supply alarms of both devices");
            break;
        }
    }
    return warnings.Take();
}
