#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include <json/value.h>

#include "drivers/qz_ac_pdu/alarm_delay.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "unidata/operator_mode.h"
#include "unidata/settings_text.h"

// Every "appSetting" key of the AC distribution unit, written once: the
// driver reads its keys through this table, and qz-host's check takes the
// known keys, their kinds and their bounds from it. The README's table and
// the fuzz dictionary are held against it by a test.

// What a key holds, and so how its text is read.
enum class SettingKind : std::uint8_t {
    kOperatorMode,  // which rules the engine loads and evaluates; read by the engine
    kChannel,       // an input's DI channel
    kLevel,         // the level at which an input is in alarm: nonzero gives 1
    kAlarmDelay,    // seconds an input must be in alarm before its alarm is raised
    kClearDelay,    // seconds it must be normal again before the alarm clears
};

// The `input` of a key that belongs to the device as a whole.
inline constexpr int kDeviceSetting = -1;

struct SettingFacts {
    const char* key;
    int input;  // the index of its input in kInputFacts, or kDeviceSetting
    SettingKind kind;
    long long default_value;  // held until the key is given
    // The values taken as written. Others are the conversion's: a level
    // beyond 1 or below 0 is 1, a delay beyond its maximum is clamped, a
    // channel below 0 is a channel no controller has.
    long long min;
    long long max;
};

// In the order InitSetting reads them: an input's keys before the next
// input's, so that a key that ends the call leaves the earlier ones set.
inline constexpr SettingFacts kSettings[] = {
    {kOperatorModeKey, kDeviceSetting, SettingKind::kOperatorMode, kInitialOperatorMode, INT_MIN,
     INT_MAX},
    {"di1", 0, SettingKind::kChannel, 1, 0, INT_MAX},
    {"di1_mode", 0, SettingKind::kLevel, 0, 0, 1},
    {"di1_alarm_delay", 0, SettingKind::kAlarmDelay, 0, 0, kMaxDelaySeconds},
    {"di1_clear_delay", 0, SettingKind::kClearDelay, 0, 0, kMaxDelaySeconds},
    {"di2", 1, SettingKind::kChannel, 2, 0, INT_MAX},
    {"di2_mode", 1, SettingKind::kLevel, 0, 0, 1},
    {"di2_alarm_delay", 1, SettingKind::kAlarmDelay, 0, 0, kMaxDelaySeconds},
    {"di2_clear_delay", 1, SettingKind::kClearDelay, 0, 0, kMaxDelaySeconds},
    {"di3", 2, SettingKind::kChannel, 3, 0, INT_MAX},
    {"di3_mode", 2, SettingKind::kLevel, 0, 0, 1},
    {"di3_alarm_delay", 2, SettingKind::kAlarmDelay, 0, 0, kMaxDelaySeconds},
    {"di3_clear_delay", 2, SettingKind::kClearDelay, 0, 0, kMaxDelaySeconds},
};

// The row of an input's key of a kind.
constexpr const SettingFacts& InputSetting(std::size_t input, SettingKind kind) {
    for (const SettingFacts& setting : kSettings) {
        if (setting.input == static_cast<int>(input) && setting.kind == kind) return setting;
    }
    return kSettings[0];  // no input lacks a kind, as asserted below
}

// Every input has one key of each input kind, and only the inputs have keys.
constexpr bool EachInputHasItsKeys() {
    for (std::size_t input = 0; input < std::size(kInputFacts); ++input) {
        for (SettingKind kind : {SettingKind::kChannel, SettingKind::kLevel,
                                 SettingKind::kAlarmDelay, SettingKind::kClearDelay}) {
            int rows = 0;
            for (const SettingFacts& setting : kSettings) {
                rows += setting.input == static_cast<int>(input) && setting.kind == kind;
            }
            if (rows != 1) return false;
        }
    }
    for (const SettingFacts& setting : kSettings) {
        const bool device = setting.kind == SettingKind::kOperatorMode;
        if (device != (setting.input == kDeviceSetting)) return false;
        if (!device &&
            (setting.input < 0 || setting.input >= static_cast<int>(std::size(kInputFacts)))) {
            return false;
        }
    }
    return true;
}
static_assert(EachInputHasItsKeys(), "one key of each kind per input");

// The value the device takes from a key's text.
inline long long ReadSetting(const SettingFacts& setting, const std::string& text) {
    switch (setting.kind) {
        case SettingKind::kLevel:
            return SettingInt(text) != 0 ? 1 : 0;
        case SettingKind::kAlarmDelay:
        case SettingKind::kClearDelay:
            return ReadDelaySeconds(text).seconds;
        case SettingKind::kOperatorMode:
        case SettingKind::kChannel:
            break;
    }
    return SettingInt(text);
}

// What the device takes from a key of `app`, its "appSetting" object:
// nothing when the key is missing or null. A key that holds an array or an
// object throws Json::LogicError, as MemberText does. InitSetting reads each
// key through this, and the tools that explain the device through
// TakenInput.
inline std::optional<long long> TakenSetting(const Json::Value& app, const SettingFacts& setting) {
    const std::optional<std::string> text = MemberText(app, setting.key, kAppSettingKey);
    if (!text) return std::nullopt;
    return ReadSetting(setting, *text);
}

// What an input takes from "appSetting" (`app`, which the device reads only
// when it is an object), within the bounds of its kinds: each key's value,
// or its default where the key is not given.
struct InputTaken {
    long long channel;
    long long level;        // 0 or 1
    long long alarm_delay;  // seconds, 0 to kMaxDelaySeconds
    long long clear_delay;
};

inline InputTaken TakenInput(const Json::Value* app, std::size_t input) {
    const bool read = app != nullptr && app->isObject();
    const auto taken = [&](SettingKind kind) {
        const SettingFacts& setting = InputSetting(input, kind);
        const std::optional<long long> value = read ? TakenSetting(*app, setting) : std::nullopt;
        return value.value_or(setting.default_value);
    };
    return {taken(SettingKind::kChannel), taken(SettingKind::kLevel),
            taken(SettingKind::kAlarmDelay), taken(SettingKind::kClearDelay)};
}
