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

// What a run of rounds is asked to do, with every file name absolute.
struct RunOptions {
    std::string config;  // "-": standard input
    std::optional<double> period;
    std::optional<unsigned long> rounds;
    std::vector<DiArgument> di;
    std::string scenario;
    std::string cache;
    std::optional<unsigned long> cache_max_age;  // seconds; default kDefaultCacheMaxAge
    std::optional<int> di_default;               // level of channels nothing sets; default 1
    bool step = false;                           // one round per line on standard input
    bool calls = false;                          // every host call as an event
    std::vector<FaultArgument> faults;
};
