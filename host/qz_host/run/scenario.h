#pragma once

#include <map>
#include <string>
#include <vector>

// DI levels per round, for scripted runs. A scenario file holds lines
//
//     ROUND: CH=LEVEL CH=LEVEL ...    # comment
//
// with rounds counted from 1 in rising order. A level holds from its round
// on until a later line changes it; a line may set nothing ("8:") and so
// only makes the scenario that long. Blank lines and lines that start with
// "#" are skipped.
struct ScenarioStep {
    unsigned round = 0;
    std::map<int, int> levels;  // channel to level
};

struct Scenario {
    std::vector<ScenarioStep> steps;
    unsigned length = 0;  // the last round named
};

// Throws HostError(kExitUsage) with "FILE:LINE:COLUMN: message", the column
// counting characters from 1.
Scenario ReadScenario(const std::string& path);
