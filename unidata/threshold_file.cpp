#include "unidata/threshold_file.h"

#include "unidata/ini_threshold_file.h"
#include "unidata/log_line.h"
#include "unidata/yaml_threshold_file.h"

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string_view tail(suffix);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::unique_ptr<ThresholdFile> ReadThresholdFile(const std::string& name) {
    if (EndsWith(name, ".yaml")) return ReadYamlThresholdFile(name);
    return ReadIniThresholdFile(name);
}

std::string IdPart(const std::string& value) { return value.substr(0, value.find(',')); }

std::string NamePart(const std::string& value) {
    const std::size_t comma = value.find(',');
    return comma == std::string::npos ? value : value.substr(comma + 1);
}

void StoreAiRule(AiRules& rules, const std::string& data_name, const std::string& value) {
    std::string id = IdPart(value);
    if (id.size() < kMinSignalIdLength) {
        (LogLine() << "AI rule " << data_name << " skipped: signal id " << id
                   << " is shorter than 9 characters")
            .Emit();
    }
    rules[data_name] = std::make_pair(std::move(id), NamePart(value));
}

void StoreAlarmRule(AlarmRules& rules, int mode, const std::string& key, const std::string& value) {
    if (mode == kModeUnicom) {
        rules[key] = IdPart(value);
    } else if (mode == kModeMobile) {
        rules[key] = value;
    }
}

void PrintAiListing(unsigned data_id, const AiRules& rules) {
    (LogLine() << "AI " << data_id).Emit();
    for (const auto& [data_name, rule] : rules) {
        (LogLine() << "first:" << data_name << " second:" << rule.first << " name:" << rule.second)
            .Emit();
    }
}
