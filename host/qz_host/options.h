#pragma once

#include <optional>
#include <string>

#include "host/qz_host/run/run_options.h"

enum class Command { kRun, kCheck, kHelp, kVersion, kTimeline };

// The command line: a run's options and what picks the command, with every
// file name made absolute against the directory qz-host was started in, so
// that --workdir changes only where ./ini/ is looked up.
struct Options : RunOptions {
    Command command = Command::kRun;
    bool example = false;  // run the bundled example
    std::string plugin;    // empty: the plug-in beside the executable
    std::string workdir;   // empty: stay where started
    bool json = false;
    bool quiet_plugin = false;
    std::string timeline;  // the SVG to draw: --timeline, or --out of `timeline` (empty: stdout)
    std::string events;    // `timeline`'s JSON Lines ("-": standard input)
    std::optional<unsigned> device;  // `timeline --device ID`: draw that device alone
};

// Parses argv; throws HostError(kExitUsage) with a one-line message.
Options ParseArguments(int argc, const char* const* argv);

// The text that --help prints.
const char* UsageText();
