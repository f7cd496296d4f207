#pragma once

#include <optional>
#include <string>
#include <vector>

// One --di argument: a channel held at a constant level, or read from a file
// in the form of a sysfs GPIO value file at every round.
struct DiArgument {
    int channel = 0;
    std::optional<int> level;  // CH=LEVEL
    std::string file;          // CH=@FILE
};

// One --fault argument: the host operation named fails (throws) at its
// call after `skip` further calls.
struct FaultArgument {
    std::string operation;
    unsigned skip = 0;
};

// How old a cached record may be before qz-host warns about it, in seconds.
constexpr unsigned long kDefaultCacheMaxAge = 3600;

// The level that a DI channel reads when nothing sets it: a closed dry
// contact, normal with the default wiring.
constexpr int kDefaultDiLevel = 1;

enum class Command { kRun, kCheck, kHelp, kVersion, kTimeline };

// The command line, with every file name made absolute against the
// directory qz-host was started in, so that --workdir changes only where
// ./ini/ is looked up.
struct Options {
    Command command = Command::kRun;
    bool example = false;  // run the bundled example
    std::string config;    // "-": standard input
    std::string plugin;    // empty: the plug-in beside the executable
    std::string workdir;   // empty: stay where started
    std::optional<double> period;
    std::optional<unsigned long> rounds;
    std::vector<DiArgument> di;
    std::string scenario;
    std::string cache;
    std::optional<unsigned long> cache_max_age;  // seconds; default kDefaultCacheMaxAge
    std::optional<int> di_default;               // level of channels nothing sets; default 1
    bool json = false;
    bool quiet_plugin = false;
    bool step = false;   // one round per line on standard input
    bool calls = false;  // every host call as an event
    std::vector<FaultArgument> faults;
    std::string timeline;  // the SVG to draw: --timeline, or --out of `timeline` (empty: stdout)
    std::string events;    // `timeline`'s JSON Lines ("-": standard input)
};

// Parses argv; throws HostError(kExitUsage) with a one-line message.
Options ParseArguments(int argc, const char* const* argv);

// The text that --help prints.
const char* UsageText();
