#include "host/qz_host/run/scenario.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/file_reading.h"

namespace {

constexpr std::size_t kLargestScenario = 16 * 1024 * 1024;

bool IsNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

Scenario ReadScenario(const std::string& path) {
    FileRead read = ReadWholeFile(path, kLargestScenario);
    if (read.status != FileRead::kRead) {
        throw HostError(kExitUsage, "cannot read the scenario " + path + ": " + read.problem);
    }
    // A mark at the start, as editors write it, is no part of the first line.
    DropByteOrderMark(read.bytes);
    std::istringstream in(read.bytes);
    Scenario scenario;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& message) {
            throw HostError(kExitUsage, path + ":" + std::to_string(number) + ": " + message);
        };
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Elsewhere a mark is invisible in the line that an error would quote,
        // so it is named (files joined by cat keep the second one's mark).
        if (line.find(kUtf8ByteOrderMark) != std::string::npos) {
            fail("the line holds a UTF-8 byte order mark, which only the file's start may carry");
        }
        std::istringstream words(line);
        std::string head;
        if (!(words >> head)) continue;
        if (head.back() != ':' || !IsNumber(head.substr(0, head.size() - 1))) {
            fail("a line starts with its round and a colon, as in \"3: 1=0\"");
        }
        ScenarioStep step;
        step.round = static_cast<unsigned>(std::atoi(head.c_str()));
        if (step.round == 0) fail("rounds are counted from 1");
        if (step.round <= scenario.length) fail("rounds must rise from line to line");
        for (std::string assignment; words >> assignment;) {
            const std::size_t equals = assignment.find('=');
            const std::string channel = assignment.substr(0, equals);
            const std::string level =
                equals == std::string::npos ? "" : assignment.substr(equals + 1);
            if (!IsNumber(channel) || !IsNumber(level) || std::atoi(level.c_str()) > 255) {
                fail("\"" + assignment + "\" is not CH=LEVEL with a level from 0 to 255");
            }
            step.levels[std::atoi(channel.c_str())] = std::atoi(level.c_str());
        }
        scenario.length = step.round;
        scenario.steps.push_back(std::move(step));
    }
    if (in.bad()) throw HostError(kExitUsage, "cannot read " + path + ": " + std::strerror(errno));
    if (scenario.length == 0) throw HostError(kExitUsage, path + ": the scenario names no round");
    return scenario;
}
