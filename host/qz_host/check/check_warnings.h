#pragma once

#include <string>
#include <vector>

#include "host/qz_host/run/configuration.h"
#include "host/qz_host/run/plugin_library.h"
#include "unidata/operator_mode.h"

// What `qz-host check` says of a device's threshold files: candidates that
// discovery passes over or cannot read as it expects, files that it would
// take but for their letter case or folder, and what the chosen file's text
// holds that its reader does not take. Each text is one warning, naming the
// file.

// The threshold file candidates of a device as discovery meets them.
struct ThresholdCandidates {
    // links, FIFOs and other files that are not plain, and lookalikes
    std::vector<std::string> warnings;
    std::string chosen;        // the candidate discovery takes, or empty
    bool holds_start = false;  // reading `chosen` waits for a writer (a FIFO)
};

// The candidates of the device's type and of the operator mode its settings
// give, examined before the device is set up. A device that cannot be
// created gives none: setting it up reports that. The files under ./ini/
// that differ from a candidate in letter case only are warned of; so are,
// when no candidate exists, those of the same name in another operator's
// folder.
ThresholdCandidates InspectThresholdCandidates(const PluginLibrary& plugin,
                                               const DeviceConfig& config);

// The candidates' warnings, then those of the text of the file that
// discovery takes (ThresholdTextWarnings). A file that cannot be read gives
// none of its own: the device's set-up reports it.
std::vector<std::string> ThresholdFileWarnings(const ThresholdCandidates& candidates);

// `message`, an error of setting up the device, which names the chosen
// threshold file's error in the form of threshold_file_error.h, with the
// cause that the YAML text shows of a YAML error in operator mode `mode`
// (YamlErrorCause) in place of the reader's words. Any other message is
// returned as it is.
std::string ExplainThresholdFileError(const ThresholdCandidates& candidates, int mode,
                                      const std::string& message);

// What the engine's readers threw, `thrown`, when they read the rules of a
// device that was set up (a device of another build that read none of them,
// or a file changed since): the chosen file's error in the form a set-up
// error takes, else `thrown` as it is.
std::string ExplainRulesError(const ThresholdCandidates& candidates, int mode,
                              const std::string& thrown);
