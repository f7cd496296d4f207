#pragma once

#include <ostream>
#include <string>

#include "host/qz_host/options.h"

// Exit status of `qz-host check`.
enum CheckResult : int { kCheckClean = 0, kCheckWarnings = 1, kCheckErrors = 2 };

// Initialises every device of the configuration without running a round
// and reports, per device, the operator mode, the threshold file chosen, the
// rules loaded, and what a field engineer should know: rules that can never
// be evaluated, bands whose recovery value lies on the alarm side of their
// threshold, signal ids too short for a check id, unknown comparison words,
// and inputs whose alarm level was never set. Failures that end a run
// (configuration, plug-in, InitSetting) are errors.
CheckResult CheckDevices(const Options& options, const std::string& plugin_path, std::ostream& out);
