/*
 * Turns a device's settings JSON into the numbers the timeline shows, with the driver's own tables
 * and readers, so defaults and limits are the driver's. A JSON error raised on the way comes out
 * as TimelineError.
 */
#include "host/qz_host/timeline_settings.h"

#include <iterator>
#include <optional>

#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"

// The loop below uses its index both for facts.inputs and for the driver's table, so the two sizes
// must agree.
static_assert(std::size(kInputFacts) == kTimelineInputs, "one track per input of the driver");

DeviceSettingsFacts ReadDeviceSettings(const Json::Value& settings) {
    DeviceSettingsFacts facts;
    try {
        facts.operator_mode = ReadOperatorMode(settings).value_or(kInitialOperatorMode);
        const Json::Value* app = FindMember(settings, kAppSettingKey);
        // An app setting that is absent or not an object counts as empty, and each input then gets
        // its defaults.
        const bool read = app != nullptr && app->isObject();
        // As the device takes the key of this input and kind.
        const auto taken = [&](std::size_t input, SettingKind kind) {
            const SettingFacts& setting = InputSetting(input, kind);
            const std::optional<std::string> text =
                read ? MemberText(*app, setting.key, kAppSettingKey) : std::nullopt;
            return static_cast<int>(text ? ReadSetting(setting, *text) : setting.default_value);
        };
        for (std::size_t i = 0; i < kTimelineInputs; ++i) {
            InputSettings& input = facts.inputs[i];
            input.channel = taken(i, SettingKind::kChannel);
            // The driver's kLevel setting is what fills the field called mode.
            input.mode = taken(i, SettingKind::kLevel);
            input.alarm_delay = taken(i, SettingKind::kAlarmDelay);
            input.clear_delay = taken(i, SettingKind::kClearDelay);
        }
    } catch (const Json::Exception& error) {
        throw TimelineError(std::string("settings that the device cannot take: ") + error.what());
    }
    return facts;
}
