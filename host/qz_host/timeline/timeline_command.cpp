/*
 * Turns the event lines of one run into an SVG picture. DrawTimeline has ReadTimeline feed the
 * input line by line to a TimelineBuilder, lets PickDevice narrow the result to one device if
 * asked, then writes the SVG to the stream or, through WriteTimelineFile, to a file. An event line
 * goes to the quick ScannedEvent reading first and to EventParser when that refuses it. A
 * TimelineError is turned into a HostError here that names the input and, where one is at fault,
 * the line.
 */
#include "host/qz_host/timeline/timeline_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <json/reader.h>

#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/event_output.h"
#include "host/qz_host/timeline/timeline_builder.h"
#include "host/qz_host/timeline/timeline_event_scan.h"
#include "host/qz_host/timeline/timeline_input.h"
#include "host/qz_host/timeline/timeline_summary.h"
#include "host/qz_host/timeline/timeline_svg.h"

namespace {

constexpr std::string_view kHostMessagePrefix = "qz-host: ";

// Reads one line after another as a JSON object, keeping the reader.
class EventParser {
public:
    EventParser() {
        Json::CharReaderBuilder builder;
        // Strict mode refuses comments, repeated keys and text after the value, so two events run
        // together on one line are an error.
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
        // %n is not counted in the result, so 2 means both numbers were read, and `used` stays 0
        // unless the scan got as far as %n. The "\n" in the format skips all white space, the next
        // line's indent too, so `used` is where the message itself begins.
        if (std::sscanf(errors.c_str(), "* Line %u, Column %u\n%n", &line, &column, &used) == 2 &&
            used > 0) {
            text = "column " + std::to_string(column) + ": " + errors.substr(used);
        }
        std::string joined;
        for (const char c : text) {
            if (c == '\n') {
                // A line break becomes one space, and runs of blanks shrink to one with none at
                // the front, so the message fits on one line of an error.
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

// A line that cannot be used ends the reading with its number; only a last
// line without its line end, which a run that was killed or that filled
// its disk leaves, is left out with a warning, and the rest is drawn.
Timeline ReadTimeline(EventInput& in) {
    TimelineBuilder builder;
    EventParser parser;
    // The members it finds point into `line`, so they hold only until the next line is read.
    ScannedEvent scanned;  // the quick reading of the events of every round
    std::string line;
    bool ended = true;
    unsigned long number = 0;
    bool any = false;  // a line that is not blank
    const std::string& name = in.Name();
    const std::string_view plugin_prefix = kPluginLinePrefix;
    while (in.ReadLine(line, ended)) {
        ++number;
        // Dropped before the blank test, so that an empty line with a Windows line end still
        // counts as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        any = true;
        try {
            if (line.compare(0, plugin_prefix.size(), plugin_prefix) == 0) {
                builder.OnPluginLine(std::string_view(line).substr(plugin_prefix.size()));
            } else if (line.compare(0, kHostMessagePrefix.size(), kHostMessagePrefix) == 0) {
                // qz-host's own line on standard error: a stop event says it too.
            } else if (scanned.Scan(line)) {
                builder.OnEvent(scanned);
            } else {
                // A refusal by Scan does not mean the line is wrong: a number with an exponent is
                // valid but left to the library. If the line is wrong, Parse supplies the error
                // text.
                builder.OnEvent(parser.Parse(line));
            }
        } catch (const TimelineError& error) {
            const std::string where = name + ":" + std::to_string(number) + ": ";
            // A run killed in the middle of a record leaves something like {"event":"rou with
            // `ended` false: that is only a warning. Before a run has started there would be
            // nothing to draw, so the same cut line is an error there.
            if (ended || !builder.Started()) throw HostError(kExitUsage, where + error.what());
            std::cerr << kHostMessagePrefix << where
                      << "the last line is cut short (it has no line end) and is left out: "
                      << error.what() << std::endl;
        } catch (const std::exception& error) {
            // What the JSON library or the memory refused, at the line it was.
            throw HostError(kExitUsage, name + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    // Only blank lines or none at all. An input with lines but no started run gets past this and
    // is refused by Finish instead.
    if (!any) {
        throw HostError(kExitUsage, name +
                                        ": no events: the input is empty (give the JSON Lines "
                                        "of qz-host --json)");
    }
    try {
        // What Finish refuses concerns the run as a whole, so the message names the input without
        // a line number.
        return builder.Finish();
    } catch (const TimelineError& error) {
        throw HostError(kExitUsage, name + ": " + error.what());
    }
}

// The one device that --device names, or every device.
void PickDevice(Timeline& timeline, const std::optional<unsigned>& device) {
    if (!device) return;
    for (DeviceTimeline& drawn : timeline.devices) {
        if (drawn.data_id != *device) continue;
        // Moved out before the clear, which destroys the element that `drawn` refers to; the
        // return then leaves the loop before it can touch the changed vector.
        DeviceTimeline kept = std::move(drawn);
        timeline.devices.clear();
        timeline.devices.push_back(std::move(kept));
        return;
    }
    std::vector<unsigned> ids;
    for (const DeviceTimeline& drawn : timeline.devices) ids.push_back(drawn.data_id);
    const std::string known = IdRanges(ids, 10);
    throw HostError(kExitUsage, "--device " + std::to_string(*device) + ": the run has no device " +
                                    std::to_string(*device) +
                                    (known.empty() ? std::string(" (it has none)")
                                                   : " (its devices: " + known + ")"));
}

}  // namespace

int DrawTimeline(const std::string& input, const std::string& output, std::ostream& out,
                 const std::optional<unsigned>& device) {
    EventInput events(input);
    Timeline timeline = ReadTimeline(events);
    // Done before anything is written, so an unknown device leaves an existing picture as it was.
    PickDevice(timeline, device);
    if (!output.empty()) {
        WriteTimelineFile(timeline, output);
        return kExitOk;
    }
    // Streams need not set errno when they fail. Cleared here, it cannot blame an old error, and 0
    // below means that no reason is known.
    errno = 0;
    out << TimelineSvg(timeline) << std::flush;
    // As for --out: a picture not written is status 1.
    if (!out) {
        const int error = errno;
        throw HostError(kExitRoundFailed,
                        std::string("cannot write the SVG to standard output: ") +
                            (error != 0 ? std::strerror(error) : "the write failed"));
    }
    return kExitOk;
}

void WriteTimelineFile(const Timeline& timeline, const std::string& path) {
    // Beside the target, so that the rename stays within one file system and can replace the old
    // picture in one step.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << TimelineSvg(timeline);
        // Closing writes out what is still buffered, so a full disk may show only here; the test
        // has to follow it. It also catches a file that could not be opened.
        file.close();
        if (!file) {
            // Saved first, because std::remove may change errno.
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
