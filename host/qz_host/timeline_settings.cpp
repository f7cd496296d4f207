#include "host/qz_host/timeline_settings.h"

#include <iterator>
#include <optional>

#include "drivers/qz_ac_pdu/alarm_delay.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "unidata/operator_mode.h"
#include "unidata/settings_text.h"

static_assert(std::size(kInputFacts) == kTimelineInputs, "one track per input of the driver");

DeviceSettingsFacts ReadDeviceSettings(const Json::Value& settings) {
    DeviceSettingsFacts facts;
    try {
        facts.operator_mode = ReadOperatorMode(settings).value_or(kInitialOperatorMode);
        const Json::Value* app = FindMember(settings, "appSetting");
        const bool read = app != nullptr && app->isObject();
        for (std::size_t i = 0; i < kTimelineInputs; ++i) {
            const InputFacts& input = kInputFacts[i];
            const auto member = [&](const char* key) {
                return read ? MemberInt(*app, key, "appSetting") : std::nullopt;
            };
            InputSettings& taken = facts.inputs[i];
            taken.channel = member(input.channel_key).value_or(input.default_channel);
            taken.mode = member(input.mode_key).value_or(0) != 0 ? 1 : 0;
            taken.alarm_delay = AlarmDelay::Seconds(member(input.alarm_delay_key).value_or(0));
            taken.clear_delay = AlarmDelay::Seconds(member(input.clear_delay_key).value_or(0));
        }
    } catch (const Json::Exception& error) {
        throw TimelineError(std::string("settings that the device cannot take: ") + error.what());
    }
    return facts;
}
