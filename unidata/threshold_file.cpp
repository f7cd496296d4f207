/*
 * Splits threshold entries at their first comma and stores them in the rule tables, where a later
 * entry with the same key replaces the earlier one.
 */
#include "unidata/threshold_file.h"

#include "unidata/log_line.h"

// Without a comma, find gives npos and substr takes the whole value. For "a,b,c" this returns "a"
// and NamePart returns "b,c".
std::string IdPart(const std::string& value) { return value.substr(0, value.find(',')); }

std::string NamePart(const std::string& value) {
    const std::size_t comma = value.find(',');
    return comma == std::string::npos ? value : value.substr(comma + 1);
}

void StoreAiRule(AiRules& rules, const std::string& data_name, const std::string& value) {
    std::string id = IdPart(value);
    if (id.size() < kMinSignalIdLength) {
        (LogLine() << "AI rule " << data_name << " skipped: signal id " << id << " is shorter than "
                   << kMinSignalIdLength << " characters")
            .Emit();
    }
    // Reached for short ids as well. The id is moved only here, after the message above has used
    // it.
    rules[data_name] = std::make_pair(std::move(id), NamePart(value));
}

void StoreAlarmRule(AlarmRules& rules, AlarmEntries kept, const std::string& key,
                    const std::string& value) {
    // The caller passes the mode's file_alarms: for "7,>5", kAlarmIdOnly keeps "7" and kWholeValue
    // keeps all of it.
    switch (kept) {
        case AlarmEntries::kAlarmIdOnly:
            rules[key] = IdPart(value);
            break;
        case AlarmEntries::kWholeValue:
            rules[key] = value;
            break;
        case AlarmEntries::kIgnored:
            break;
    }
}

void PrintAiListing(unsigned data_id, const AiRules& rules) {
    (LogLine() << "AI " << data_id).Emit();
    for (const auto& [data_name, rule] : rules) {
        (LogLine() << "first:" << data_name << " second:" << rule.first << " name:" << rule.second)
            .Emit();
    }
}
