/*
 * Reads a device's settings through the driver's own functions, so that a timeline states the
 * values the driver would take, and turns a JSON error on the way into a TimelineError.
 */
#include "host/qz_host/timeline/timeline_settings.h"

#include <iterator>

#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"

// The loop below hands its index to the driver and stores the answer at the same index, so both
// counts must agree.
static_assert(std::size(kInputFacts) == kTimelineInputs, "one track per input of the driver");

DeviceSettingsFacts ReadDeviceSettings(const Json::Value& settings) {
    DeviceSettingsFacts facts;
    try {
        // Settings without an operator mode give the driver's initial one.
        facts.operator_mode = ReadOperatorMode(settings).value_or(kInitialOperatorMode);
        const Json::Value* app = FindMember(settings, kAppSettingKey);
        for (std::size_t i = 0; i < kTimelineInputs; ++i) {
            const InputTaken taken = TakenInput(app, i);
            InputSettings& input = facts.inputs[i];
            input.channel = static_cast<int>(taken.channel);
            input.mode = static_cast<int>(taken.level);
            input.alarm_delay = static_cast<int>(taken.alarm_delay);
            input.clear_delay = static_cast<int>(taken.clear_delay);
        }
    } catch (const Json::Exception& error) {
        throw TimelineError(std::string("settings that the device cannot take: ") + error.what());
    }
    return facts;
}
