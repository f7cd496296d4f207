#pragma once

#include <cstddef>
#include <string>

#include "unidata/operator_mode.h"
#include "unidata/rule_tables.h"

// A threshold file read whole into memory. Reading touches no rule table, so
// it can run without the rules lock; storing then takes what the operator
// mode asks for (its facts' file_ai and file_alarms):
//   mode 1: AI into the analog rules, ALARM into the alarm rules (alarm id only)
//   mode 3: ALARM into the alarm rules (whole value)
//   others: nothing, although the file was read in full
// Errors of the readers and of missing required sections leave as the
// readers' exceptions; entries stored before the error stay.
class ThresholdFile {
public:
    explicit ThresholdFile(std::string name) : name_(std::move(name)) {}
    virtual ~ThresholdFile() = default;
    virtual void Store(int mode, AiRules& ai_rules, AlarmRules& alarm_rules) const = 0;

    // The name the file was read under.
    const std::string& Name() const { return name_; }

private:
    const std::string name_;
};

// The sections of a threshold file, by their names in YAML and INI alike.
inline constexpr const char* kAiSection = "AI";
inline constexpr const char* kAlarmSection = "ALARM";

// The parts of an entry's value "<id>,<rest>": the text before the first
// comma and the text after it; each is the whole value when it has no comma.
std::string IdPart(const std::string& value);
std::string NamePart(const std::string& value);

// Stores one AI entry. A signal id too short to derive a check id from is
// stored too, but reported once here; the evaluation passes it over.
void StoreAiRule(AiRules& rules, const std::string& data_name, const std::string& value);

// Stores one ALARM entry as a mode keeps it; kIgnored stores nothing.
void StoreAlarmRule(AlarmRules& rules, AlarmEntries kept, const std::string& key,
                    const std::string& value);

// Signal ids need this many characters for a check id to be derived.
constexpr std::size_t kMinSignalIdLength = 9;

// Prints "AI <data id>" and one line per analog rule in key order.
void PrintAiListing(unsigned data_id, const AiRules& rules);
