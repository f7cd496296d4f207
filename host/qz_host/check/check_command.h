#pragma once

#include <ostream>
#include <string>

// Exit status of `qz-host check`.
enum CheckResult : int { kCheckClean = 0, kCheckWarnings = 1, kCheckErrors = 2 };

// Initialises every device of the configuration (CONFIG: a file, or "-" for
// standard input) without running a round
// and reports, per device, the operator mode, the threshold file chosen, the
// rules loaded, each input's DI channel and delays, and what a field
// engineer should know: settings keys that are not read or given twice,
// values that the device reads as something else, two inputs on one
// channel, of one device or of two, modes in which the
// device evaluates nothing, rules that can never be evaluated, bands whose
// recovery value lies on or beyond their threshold, signal ids too short for
// a check id, unknown comparison words, inputs whose alarm level was never
// set, and threshold files that are not read as they look (check_warnings.h,
// check_warnings_settings.h). Failures that end a run (configuration,
// plug-in, InitSetting) are errors; an error of the threshold file names
// the file. Whatever fails for one device is its error, and the report goes
// on to the next device and the summary; a configuration that cannot be read
// throws as for a run. Any error gives kCheckErrors, whatever the warnings.
CheckResult CheckDevices(const std::string& config, const std::string& plugin_path,
                         std::ostream& out);
