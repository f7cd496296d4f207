#pragma once

#include <optional>

#include <json/value.h>

// The operator mode given by "appSetting"/"b_mode", or nothing when the
// settings do not carry one (the device keeps its mode then).
std::optional<int> ReadOperatorMode(const Json::Value& settings);

// The operator's folder under ./ini/ for a mode.
const char* OperatorName(int mode);
