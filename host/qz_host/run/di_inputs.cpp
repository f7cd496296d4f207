/*
 * Works out the level of each DI channel for a round by laying fixed levels and level files over
 * those of the scenario. The constructor sorts the arguments so that a channel is either fixed or
 * read from a file, not both. Scenario levels and the last good level of each file carry over
 * between calls, so LevelsFor has to be called for each round in order; a step whose round is
 * skipped is not applied.
 */
#include "host/qz_host/run/di_inputs.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/file_reading.h"

namespace {

// What a level file holds right now.
struct FileLevel {
    // Bad is the default, so a failing path has only to fill in the problem.
    enum { kLevel, kEmpty, kBad } kind = kBad;
    int level = 0;
    std::string problem;
};

FileLevel ReadLevelFile(const std::string& path) {
    FileLevel result;
    // A level file holds a few bytes; a GPIO value file is four at most.
    const FileRead read = ReadWholeFile(path, 4096);
    if (read.status != FileRead::kRead) {
        result.problem =
            read.status == FileRead::kFolder ? read.problem : "cannot read it: " + read.problem;
        return result;
    }
    const std::string& text = read.bytes;
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        // Empty is kept apart from bad: at start both are refused, but in a round an empty file
        // keeps its last level without a note.
        result.kind = FileLevel::kEmpty;
        return result;
    }
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    const std::string word = text.substr(begin, end - begin + 1);
    // The length and digit tests come first so that stoi cannot throw: "1234" fails on length,
    // "-1" on its sign and "256" on value, while "007" is level 7.
    if (word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(word) > 255) {
        result.problem = "it holds \"" + word.substr(0, 20) + "\", not a level from 0 to 255";
        return result;
    }
    result.kind = FileLevel::kLevel;
    result.level = std::stoi(word);
    return result;
}

}  // namespace

// The scenario is held by pointer and must outlive this object; null means there is none.
DiInputs::DiInputs(const Scenario* scenario, const std::vector<DiArgument>& arguments)
    : scenario_(scenario) {
    for (const DiArgument& argument : arguments) {
        // The last argument for a channel wins, so whatever an earlier one set is dropped first.
        constants_.erase(argument.channel);
        for (auto it = files_.begin(); it != files_.end();) {
            // erase returns the element after the removed one, so the loop steps on only when
            // nothing was erased.
            it = it->channel == argument.channel ? files_.erase(it) : it + 1;
        }
        if (argument.level) {
            constants_[argument.channel] = *argument.level;
            continue;
        }
        // Reading the file now gives the channel a valid level to fall back on in later rounds.
        const FileLevel first = ReadLevelFile(argument.file);
        if (first.kind != FileLevel::kLevel) {
            throw HostError(
                kExitUsage,
                "--di " + std::to_string(argument.channel) + "=@" + argument.file + ": " +
                    (first.kind == FileLevel::kEmpty ? std::string("the file holds no level")
                                                     : first.problem));
        }
        files_.push_back(LevelFile{argument.channel, argument.file, first.level});
    }
}

// The returned map is a member that the next call overwrites, so a caller that needs it longer
// must copy it.
const std::map<int, int>& DiInputs::LevelsFor(unsigned round, std::vector<std::string>& notes) {
    if (scenario_ != nullptr) {
        for (const ScenarioStep& step : scenario_->steps) {
            if (step.round != round) continue;
            for (const auto& [channel, level] : step.levels) scenario_levels_[channel] = level;
        }
    }
    // Starting afresh from the scenario's levels keeps fixed and file levels out of what the
    // scenario has built up.
    levels_ = scenario_levels_;
    for (const auto& [channel, level] : constants_) levels_[channel] = level;
    for (LevelFile& file : files_) {
        const FileLevel now = ReadLevelFile(file.path);
        if (now.kind == FileLevel::kLevel) {
            file.level = now.level;
        } else if (now.kind == FileLevel::kBad) {
            // If a file that held 1 now holds "on", the channel stays at 1 and each such round
            // adds a note.
            notes.push_back("DI " + std::to_string(file.channel) + " keeps level " +
                            std::to_string(file.level) + ": " + file.path + ": " + now.problem);
        }
        levels_[file.channel] = file.level;
    }
    return levels_;
}
