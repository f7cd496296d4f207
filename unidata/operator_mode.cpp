#include "unidata/operator_mode.h"

#include "unidata/rule_tables.h"
#include "unidata/settings_text.h"

std::optional<int> ReadOperatorMode(const Json::Value& settings) {
    const Json::Value* app = FindMember(settings, "appSetting");
    if (app == nullptr || !app->isObject()) return std::nullopt;
    return MemberInt(*app, "b_mode", "appSetting");
}

const char* OperatorName(int mode) {
    switch (mode) {
        case kModeTelecom:
            return "telecom";
        case kModeMobile:
            return "mobile";
        default:
            return "unicom";
    }
}
