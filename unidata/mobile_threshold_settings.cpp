#include "unidata/mobile_threshold_settings.h"

#include "unidata/log_line.h"
#include "unidata/settings_text.h"

void LoadMobileThresholdSettings(const Json::Value& settings, unsigned data_id,
                                 AlarmTexts& alarm_names, AlarmTexts& alarm_descriptions,
                                 std::map<std::string, int>& alarm_levels,
                                 std::map<std::string, float>& alarm_thresholds) {
    // "here 1", "here 2" and "here <id>" are documented output that hosts'
    // logs rely on, not debug leftovers.
    (LogLine() << "here 1").Emit();
    const Json::Value* thresholds = FindMember(settings, kThresholdSettingKey);
    if (thresholds == nullptr || thresholds->isNull()) return;
    (LogLine() << "here 2").Emit();  // documented output, as "here 1"
    if (thresholds->isArray()) {
        // An array's members have positions, not alarm ids. The JSON
        // library's own error, as for a member without text.
        throw Json::LogicError("\"thresholdSetting\" is an array, expected an object of alarm ids");
    }
    for (auto it = thresholds->begin(); it != thresholds->end(); ++it) {
        const std::string alarm_id = it.name();
        (LogLine() << "here " << alarm_id).Emit();  // documented output, as "here 1"
        const Json::Value& entry = *it;
        if (!entry.isObject()) continue;
        const std::string where = ThresholdEntryWhere(alarm_id);
        if (auto name = MemberText(entry, kMobileSignalNameKey, where.c_str())) {
            alarm_names[alarm_id] = std::move(*name);
        }
        std::string description;
        for (const auto& field : kMobileDescriptionParts) {
            if (auto text = MemberText(entry, field.key, where.c_str())) {
                description += *text;
            } else {
                (LogLine() << data_id << field.missing).Emit();
            }
            description += ';';
        }
        (LogLine() << "mobile:" << alarm_id << ":" << description << " level:"
                   << alarm_levels[alarm_id] << " value:" << alarm_thresholds[alarm_id])
            .Emit();
        alarm_descriptions[alarm_id] = std::move(description);
    }
}
