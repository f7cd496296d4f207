/*
 * Resolves mode numbers through the kOperatorModes table and reads the mode from the settings.
 */
#include "unidata/operator_mode.h"

#include "unidata/settings_text.h"

const OperatorModeFacts& FactsOf(int mode) {
    for (const OperatorModeFacts& facts : kOperatorModes) {
        if (facts.number == mode) return facts;
    }
    return kUnknownOperatorMode;
}

// Addresses are compared because the fallback's number is 0: FactsOf(0) matches no table entry and
// returns the fallback itself, so 0 is unknown.
bool IsKnownOperatorMode(int mode) { return &FactsOf(mode) != &kUnknownOperatorMode; }

std::optional<int> ReadOperatorMode(const Json::Value& settings) {
    const Json::Value* app = FindMember(settings, kAppSettingKey);
    if (app == nullptr || !app->isObject()) return std::nullopt;
    return MemberInt(*app, kOperatorModeKey, kAppSettingKey);
}

const char* OperatorName(int mode) { return FactsOf(mode).operator_name; }
