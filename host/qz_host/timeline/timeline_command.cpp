#include "host/qz_host/timeline/timeline_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>

#include <json/reader.h>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/event_output.h"
#include "host/qz_host/timeline/timeline_builder.h"
#include "host/qz_host/timeline/timeline_event_scan.h"
#include "host/qz_host/timeline/timeline_svg.h"

namespace {

constexpr std::string_view kHostMessagePrefix = "qz-host: ";

// Reads one line after another as a JSON object, keeping the reader.
class EventParser {
public:
    EventParser() {
        Json::CharReaderBuilder builder;
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        reader_.reset(builder.newCharReader());
    }

    Json::Value Parse(const std::string& line) {
        Json::Value event;
        std::string errors;
        if (!reader_->parse(line.data(), line.data() + line.size(), &event, &errors)) {
            throw TimelineError("not JSON (the events of qz-host --json): " + OneLine(errors));
        }
        return event;
    }

private:
    // "* Line 1, Column 7\n  Missing '}' ...\n" as "column 7: Missing '}' ...".
    static std::string OneLine(const std::string& errors) {
        unsigned line = 0;
        unsigned column = 0;
        int used = 0;
        std::string text = errors;
        if (std::sscanf(errors.c_str(), "* Line %u, Column %u\n%n", &line, &column, &used) == 2 &&
            used > 0) {
            text = "column " + std::to_string(column) + ": " + errors.substr(used);
        }
        std::string joined;
        for (const char c : text) {
            if (c == '\n') {
                if (!joined.empty() && joined.back() != ' ') joined += ' ';
            } else if (c != ' ' || (!joined.empty() && joined.back() != ' ')) {
                joined += c;
            }
        }
        while (!joined.empty() && joined.back() == ' ') joined.pop_back();
        return joined;
    }

    std::unique_ptr<Json::CharReader> reader_;
};

Timeline ReadTimeline(std::istream& in, const std::string& name) {
    TimelineBuilder builder;
    EventParser parser;
    ScannedEvent scanned;  // the quick reading of the events of every round
    std::string line;
    unsigned long number = 0;
    const std::string_view plugin_prefix = kPluginLinePrefix;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        try {
            if (line.compare(0, plugin_prefix.size(), plugin_prefix) == 0) {
                builder.OnPluginLine(std::string_view(line).substr(plugin_prefix.size()));
            } else if (line.compare(0, kHostMessagePrefix.size(), kHostMessagePrefix) == 0) {
                // qz-host's own line on standard error: a stop event says it too.
            } else if (scanned.Scan(line)) {
                builder.OnEvent(scanned);
            } else {
                builder.OnEvent(parser.Parse(line));
            }
        } catch (const TimelineError& error) {
            throw HostError(kExitUsage, name + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    if (in.bad()) throw HostError(kExitUsage, "cannot read " + name + ": " + std::strerror(errno));
    try {
        return builder.Finish();
    } catch (const TimelineError& error) {
        throw HostError(kExitUsage, name + ": " + error.what());
    }
}

}  // namespace

int DrawTimeline(const std::string& input, const std::string& output, std::ostream& out) {
    Timeline timeline;
    if (input == "-") {
        timeline = ReadTimeline(std::cin, "standard input");
    } else {
        std::error_code error;
        if (std::filesystem::is_directory(input, error)) {
            throw HostError(kExitUsage, input + " is a folder, not the events of a run");
        }
        std::ifstream file(input);
        if (!file)
            throw HostError(kExitUsage, "cannot read " + input + ": " + std::strerror(errno));
        timeline = ReadTimeline(file, input);
    }
    if (!output.empty()) {
        WriteTimelineFile(timeline, output);
        return kExitOk;
    }
    out << TimelineSvg(timeline) << std::flush;
    if (!out) throw HostError(kExitOutputLost, "cannot write to standard output");
    return kExitOk;
}

void WriteTimelineFile(const Timeline& timeline, const std::string& path) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << TimelineSvg(timeline);
        file.close();
        if (!file) {
            const int error = errno;
            std::remove(temporary.c_str());
            throw HostError(kExitRoundFailed, "cannot write " + path + ": " + std::strerror(error));
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw HostError(kExitRoundFailed, "cannot write " + path + ": " + std::strerror(error));
    }
}
