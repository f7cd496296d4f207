#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/qz_host/run/run_options.h"
#include "host/qz_host/run/scenario.h"

// The DI levels of every round, from the scenario and the --di arguments.
// A --di argument wins over the scenario for its channel. A level file is
// read at every round in the form of a sysfs GPIO value file: a number and
// a line end. An empty file (as while `echo 0 > FILE` rewrites it) keeps the
// previous level.
class DiInputs {
public:
    // Reads every level file once; one that cannot be read or holds no
    // level throws HostError(kExitUsage).
    DiInputs(const Scenario* scenario, const std::vector<DiArgument>& arguments);

    // The levels of a round (from 1), channel to level. A level file that
    // cannot be read now keeps its channel's level and adds a note.
    const std::map<int, int>& LevelsFor(unsigned round, std::vector<std::string>& notes);

private:
    struct LevelFile {
        int channel;
        std::string path;
        int level;  // the last level read
    };

    const Scenario* scenario_;
    std::map<int, int> constants_;
    std::vector<LevelFile> files_;
    std::map<int, int> scenario_levels_;  // as the scenario has set them so far
    std::map<int, int> levels_;
};
