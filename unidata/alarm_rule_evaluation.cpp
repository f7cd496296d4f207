#include "unidata/alarm_rule_evaluation.h"

#include <cmath>
#include <sstream>
#include <string>

#include <json/writer.h>

#include "unidata/format_general.h"
#include "unidata/log_line.h"
#include "unidata/threshold_file.h"

namespace {

// A value as the JSON library writes it to a stream. Rules compare scalars,
// so those are spelled here as the library spells them; anything else goes
// through the library's writer.
std::string JsonText(const Json::Value& value) {
    switch (value.type()) {
        case Json::nullValue:
            return "null";
        case Json::intValue:
            return std::to_string(value.asLargestInt());
        case Json::uintValue:
            return std::to_string(value.asLargestUInt());
        case Json::booleanValue:
            return value.asBool() ? "true" : "false";
        case Json::realValue: {
            const double number = value.asDouble();
            if (!std::isfinite(number)) break;
            char buffer[32];
            std::string text(buffer, FormatGeneral(number, 17, buffer));
            // Keeps a real recognisable as one, as the library does.
            if (text.find_first_of(".e") == std::string::npos) text += ".0";
            return text;
        }
        default:
            break;
    }
    std::ostringstream out;
    out << value;
    return out.str();
}

// Numbers compare as numbers whatever their JSON type, so the integer 300
// is above a threshold of 250.0; the threshold is the host's float widened.
bool Active(Comparison comparison, double value, double threshold) {
    switch (comparison) {
        case Comparison::kUpper:
            return value > threshold;
        case Comparison::kLower:
            return value < threshold;
        case Comparison::kEqual:
            return value == threshold;
        case Comparison::kNotEqual:
            break;
    }
    return value != threshold;
}

}  // namespace

std::optional<Comparison> ComparisonOf(const std::string& word) {
    for (const ComparisonWord& entry : kComparisonWords) {
        if (word == entry.word) return entry.comparison;
    }
    return std::nullopt;
}

AlarmRuleParts SplitAlarmRule(const std::string& key, const std::string& value) {
    return {key.substr(0, key.find('_')), IdPart(value), NamePart(value)};
}

void EvaluateAlarmRules(const AlarmRules& rules, Json::Value& json_data,
                        std::map<std::string, int>& alarm_levels,
                        std::map<std::string, float>& alarm_thresholds, AlarmTexts& alarm_names,
                        AlarmTexts& alarm_descriptions, VQTVDevice& host) {
    for (const auto& [key, rule] : rules) {
        const auto [data_name, alarm_id, word] = SplitAlarmRule(key, rule);

        const int level = alarm_levels[alarm_id];
        const Json::Value& current = json_data[data_name];
        const std::string value_text = JsonText(current);
        const float threshold = alarm_thresholds[alarm_id];
        (LogLine() << "dataName:" << data_name << " alarmId:" << alarm_id << " alarmComp:" << word
                   << " level:" << level << " realvalue:" << value_text << " vs " << threshold)
            .Emit();

        if (level == 0 || !(current.isNumeric() || current.isBool())) continue;
        const std::string description = alarm_descriptions[alarm_id] + value_text;
        const std::optional<Comparison> comparison = ComparisonOf(word);
        if (!comparison) continue;
        const bool active = Active(*comparison, current.asDouble(), static_cast<double>(threshold));
        host.CheckThresholdBool(level, alarm_id, alarm_id, alarm_names[alarm_id], description,
                                active, 1);
    }
}
