/*
 * Turns each rule's current value into a threshold check and, when due, a change report.
 * EvaluateAiRules makes the check every round under a derived id, while ReportOnChange decides
 * about the report from the last value and time kept in the signal's setting. Those settings must
 * therefore live on between rounds, or changes would be measured from the wrong starting point.
 */
#include "unidata/ai_rule_evaluation.h"

#include <ctime>

#include "unidata/threshold_file.h"

// Only two characters change: "012345678" becomes "012645671". The length is not checked here, so
// callers must do it first.
std::string CheckIdOf(const std::string& signal_id) {
    std::string check_id = signal_id;
    check_id[3] = '6';
    check_id[8] = '1';
    return check_id;
}

void EvaluateAiRules(const AiRules& rules, Json::Value& json_data, BaoSettings& bao_settings,
                     VQTVDevice& host) {
    for (const auto& [data_name, rule] : rules) {
        const std::string& signal_id = rule.first;
        if (signal_id.size() < kMinSignalIdLength) continue;
        const std::string check_id = CheckIdOf(signal_id);
        const Json::Value& current = json_data[data_name];
        if (current.isNull() || !(current.isNumeric() || current.isBool())) continue;
        const float value = current.asFloat();
        host.CheckThreshold(check_id, rule.second, value, 1);
        ReportOnChange(check_id, signal_id, value, bao_settings, host);
    }
}

namespace {

// Any one enabled condition is enough, and all limits are strict. With a last value of 200, an
// absolute change of 5 makes 205 not due but 205.5 due; 10 percent makes a report due above 220 or
// below 180. A period of 5 minutes is over from the 301st second.
bool ReportDue(const VQTVDevice::BAOSetting& s, float value) {
    if (s.absolute_enabled && (value > s.last_reported_value + s.absolute_change ||
                               value < s.last_reported_value - s.absolute_change)) {
        return true;
    }
    if (s.percentage_enabled &&
        (value > s.last_reported_value * (s.percentage + 100.0f) / 100.0f ||
         value < s.last_reported_value * (100.0f - s.percentage) / 100.0f)) {
        return true;
    }
    // In double with the full clock: a float holds today's times only in
    // steps of 128 seconds.
    return s.period_enabled && static_cast<double>(std::time(nullptr)) >
                                   static_cast<double>(s.last_report_time) +
                                       static_cast<double>(s.period_minutes) * 60.0;
}

}  // namespace

bool ReportOnChange(const std::string& fallback_id, const std::string& signal_id, float value,
                    BaoSettings& bao_settings, VQTVDevice& host) {
    auto it = bao_settings.find(signal_id);
    if (it == bao_settings.end()) {
        auto fallback = bao_settings.find(fallback_id);
        if (fallback == bao_settings.end()) return false;
        // The copy is stored under the signal's own id, so from now on its last value and time
        // move apart from the fallback's.
        it = bao_settings.emplace(signal_id, fallback->second).first;
    }
    VQTVDevice::BAOSetting& setting = it->second;
    if (!ReportDue(setting, value)) return false;
    // The setting records the report only once the host has taken it, so a
    // report that fails is tried again in the next round.
    host.CheckAOReport(signal_id, value);
    setting.last_reported_value = value;
    setting.last_report_time = static_cast<std::uint32_t>(std::time(nullptr));
    return true;
}
