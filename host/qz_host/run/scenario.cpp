#include "host/qz_host/run/scenario.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/file_reading.h"

namespace {

constexpr std::size_t kLargestScenario = 16 * 1024 * 1024;

bool IsNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// What separates the words of a line: the C locale's white space.
constexpr const char* kBlanks = " \t\n\v\f\r";

// A word of a line and the byte at which it starts.
struct Word {
    std::string text;
    std::size_t offset;
};

std::vector<Word> WordsOf(const std::string& line) {
    std::vector<Word> words;
    for (std::size_t begin = line.find_first_not_of(kBlanks); begin != std::string::npos;) {
        const std::size_t end = std::min(line.find_first_of(kBlanks, begin), line.size());
        words.push_back(Word{line.substr(begin, end - begin), begin});
        begin = line.find_first_not_of(kBlanks, end);
    }
    return words;
}

// The column (from 1) of a byte of a line; a column counts characters, not
// the bytes of their UTF-8 encoding.
unsigned ColumnOf(const std::string& line, std::size_t offset) {
    unsigned column = 1;
    for (std::size_t i = 0; i < offset && i < line.size(); ++i) {
        column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return column;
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
        auto fail = [&](std::size_t offset, const std::string& message) {
            throw HostError(kExitUsage, path + ":" + std::to_string(number) + ":" +
                                            std::to_string(ColumnOf(line, offset)) + ": " +
                                            message);
        };
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Elsewhere a mark is invisible in the line that an error would quote,
        // so it is named (files joined by cat keep the second one's mark).
        const std::size_t mark = line.find(kUtf8ByteOrderMark);
        if (mark != std::string::npos) {
            fail(mark,
                 "the line holds a UTF-8 byte order mark, which only the file's start may carry");
        }
        const std::vector<Word> words = WordsOf(line);
        if (words.empty()) continue;
        const Word& head = words.front();
        if (head.text.back() != ':' || !IsNumber(head.text.substr(0, head.text.size() - 1))) {
            fail(head.offset, "a line starts with its round and a colon, as in \"3: 1=0\"");
        }
        ScenarioStep step;
        step.round = static_cast<unsigned>(std::atoi(head.text.c_str()));
        if (step.round == 0) fail(head.offset, "rounds are counted from 1");
        if (step.round <= scenario.length) fail(head.offset, "rounds must rise from line to line");
        for (auto word = words.begin() + 1; word != words.end(); ++word) {
            const std::string& assignment = word->text;
            const std::size_t equals = assignment.find('=');
            const std::string channel = assignment.substr(0, equals);
            const std::string level =
                equals == std::string::npos ? "" : assignment.substr(equals + 1);
            if (!IsNumber(channel) || !IsNumber(level) || std::atoi(level.c_str()) > 255) {
                fail(word->offset,
                     "\"" + assignment + "\" is not CH=LEVEL with a level from 0 to 255");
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
