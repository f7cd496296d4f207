// qz-host's timeline pictures: drawn during a run and from a run's JSON
// Lines, read back with an XML parser.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/qz_host/host_process.h"
#include "tests/qz_host/timeline/svg_document.h"
#include "tests/qz_host/timeline/timeline_fixture.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::DrawnBar;
using qz::test::EventLines;
using qz::test::HostRun;
using qz::test::ParseXml;
using qz::test::ReadFileBytes;
using qz::test::RunHost;
using qz::test::XmlElement;

// The supply alarms' ids and the lanes they belong in, written here again
// so that the test does not take the picture's word for it.
const std::map<std::string, std::string> kSupplyAlarmLanes = {
    {"40F4F0101001", "input 1"}, {"40F4F0201001", "input 2"}, {"40F4F0301001", "input 3"}};

// The bars that the alarm events of a run call for, one per raised alarm.
std::vector<DrawnBar> BarsOfEvents(const std::vector<Json::Value>& events) {
    std::vector<DrawnBar> bars;
    std::map<std::string, std::size_t> raised;
    for (const Json::Value& event : qz::test::EventsOfKind(events, "alarm")) {
        const std::string id = event["alarmId"].asString();
        if (event["state"].asString() == "raised") {
            raised[id] = bars.size();
            bars.push_back({event["dataId"].asString(), kSupplyAlarmLanes.at(id), id,
                            event["round"].asString(), "end"});
        } else {
            bars[raised.at(id)].cleared = event["round"].asString();
        }
    }
    return bars;
}

std::vector<std::string> MarkRounds(const XmlElement& svg, const std::string& css_class) {
    std::vector<std::string> rounds;
    for (const XmlElement* mark : svg.WithClass(css_class)) {
        rounds.push_back(mark->Attribute("data-round"));
    }
    return rounds;
}

std::unique_ptr<XmlElement> ReadSvg(const std::string& path) {
    const std::string text = ReadFileBytes(path);
    EXPECT_FALSE(text.empty()) << path;
    return ParseXml(text);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Timeline : public ::testing::Test {
protected:
    qz::test::TempWorkDir dir_{"qz-timeline"};

    std::string File(const std::string& name, const std::string& contents) const {
        dir_.Write(name, contents);
        return Path(name);
    }
    std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }

    // `events` drawn by `timeline` as NAME.svg, read back; nothing when the
    // drawing failed.
    std::unique_ptr<XmlElement> Drawn(const std::string& name, const std::string& events) const {
        const std::string svg = Path(name + ".svg");
        const HostRun drawing = RunHost({"timeline", "--out", svg, File(name + ".jsonl", events)});
        EXPECT_EQ(drawing.exit_code, 0) << drawing.errors;
        if (drawing.exit_code != 0) return nullptr;
        return ReadSvg(svg);
    }
};

struct ExampleCase {
    const char* name;
    const char* config;
    const char* scenario;
    std::vector<DrawnBar> bars;
    std::vector<std::string> absorbed_rounds;
    const char* delays;
};

// Both bundled examples, drawn at the end of their run and drawn again from
// the run's JSON Lines: one bar per raised alarm, from the round it was
// raised to the round it cleared, and the blink that the delay absorbed.
TEST_F(Timeline, BundledExamplesDrawOneBarPerRaisedAlarm) {
    const ExampleCase cases[] = {
        {"mains_and_generator_fail",
         "devices.json",
         "scenario.txt",
         {{"17", "input 1", "40F4F0101001", "3", "6"}, {"17", "input 2", "40F4F0201001", "3", "6"}},
         {},
         "Delays: input 1 none \u00b7 input 2 none \u00b7 input 3 none"},
        {"transfer_switch_blink",
         "transfer_switch.json",
         "blink.txt",
         {},
         {"4"},
         "Delays: input 1 alarm 5 s, recovery 0 s \u00b7 input 2 none"},
    };
    const std::string examples = QZ_EXAMPLE_DIR;
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string during = Path(std::string(c.name) + "-run.svg");
        const HostRun run =
            RunHost({examples + "/" + c.config, "--workdir", examples, "--scenario",
                     examples + "/" + c.scenario, "--json", "--period", "0", "--timeline", during});
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const std::vector<Json::Value> events = qz::test::JsonEvents(run);

        const auto drawn = ReadSvg(during);
        EXPECT_EQ(qz::test::DrawnBars(*drawn), c.bars);
        EXPECT_EQ(qz::test::DrawnBars(*drawn), BarsOfEvents(events));
        EXPECT_EQ(MarkRounds(*drawn, "absorbed"), c.absorbed_rounds);
        const std::string text = drawn->AllText();
        EXPECT_TRUE(Contains(text, "Device 17 \u00b7 qz_ac_pdu \u00b7 operator mode 1")) << text;
        EXPECT_TRUE(Contains(text, c.delays)) << text;

        // From the JSON Lines alone the plug-in's lines are missing: the
        // same bars, no absorbed change, and a word on why.
        std::string lines;
        for (const std::string& line : run.lines) lines += line + "\n";
        const std::string afterwards = Path(std::string(c.name) + "-events.svg");
        const HostRun drawing =
            RunHost({"timeline", "--out", afterwards, File(std::string(c.name) + ".jsonl", lines)});
        ASSERT_EQ(drawing.exit_code, 0) << drawing.errors;
        const auto redrawn = ReadSvg(afterwards);
        EXPECT_EQ(qz::test::DrawnBars(*redrawn), c.bars);
        EXPECT_TRUE(MarkRounds(*redrawn, "absorbed").empty());
        EXPECT_TRUE(Contains(redrawn->AllText(), "The plug-in's lines are not among the events"));
    }
}

// The README's command: the run's events with the plug-in's lines (2>&1)
// piped into `timeline`, which marks the absorbed blink from them.
TEST_F(Timeline, ReadmeCommandPipesARunIntoTimeline) {
    const std::string svg = Path("transfer_switch.svg");
    const std::string command = std::string("cd '") + QZ_EXAMPLE_DIR + "' && '" +
                                QZ_HOST_EXECUTABLE +
                                "' transfer_switch.json --scenario blink.txt --period 1 --json "
                                "2>&1 | '" +
                                QZ_HOST_EXECUTABLE + "' timeline --out '" + svg + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto drawn = ReadSvg(svg);
    EXPECT_TRUE(qz::test::DrawnBars(*drawn).empty());
    ASSERT_EQ(MarkRounds(*drawn, "absorbed"), std::vector<std::string>{"4"});
    // Read in round 3 only: the rounds say so, not "after 0.0 s".
    EXPECT_TRUE(Contains(drawn->WithClass("absorbed")[0]->AllText(),
                         "round 4: alarm absorbed: seen in round 3 only, less than 1.0 s"))
        << drawn->WithClass("absorbed")[0]->AllText();
    EXPECT_TRUE(Contains(drawn->AllText(), "6 rounds, 1 s apart; stopped: scenario"));
}

// What the plug-in and the host tell beside the alarms: delay lines in whole
// and in decimal seconds, a cached record, a host call that threw and the
// run that failed with it.
TEST_F(Timeline, DelayLinesCacheAndFailedCallsAreMarkedInTheirRounds) {
    EventLines run(R"({"appSetting":{"b_mode":1,"di1_alarm_delay":5,"di1_clear_delay":"3"}})",
                   "0.5");
    run.Line(
           R"j({"dataId":17,"event":"cache","file":"/c","length":14,"message":"the device took the cached record (14 bytes)","round":0,"status":"loaded"})j")
        .Line(
            R"({"dataId":17,"event":"record","length":14,"recordDataId":17,"round":0,"time":"2026-12-21 09:59:59","typeId":5174,"value1":1,"value2":1,"value3":1})");
    run.Round(0).Round(1).DelayLine(AlarmDelay::Event::kAlarmAbsorbed, "0.5", 5);
    run.Round(1);
    for (int i = 0; i < 12; ++i) run.Round(0);
    run.DelayLine(AlarmDelay::Event::kRaised, "5.2", 5).Alarm("raised", "40F4F0101001");
    run.Round(1).DelayLine(AlarmDelay::Event::kRecoveryAbsorbed, "0", 3);
    run.Round(0)
        .Line(
            R"({"args":["17","h"],"dataId":17,"event":"call","fault":true,"op":"SaveDeviceHistory","round":17})")
        .Line(R"({"args":["1"],"dataId":17,"event":"call","op":"ReadDi","round":17})")
        .Line(
            R"({"error":"device 17: round 17 failed: injected fault in SaveDeviceHistory","event":"stop","reason":"failed","rounds":16})")
        .Line("qz-host: device 17: round 17 failed: injected fault in SaveDeviceHistory");
    const std::string svg = Path("run.svg");
    const HostRun drawing = RunHost({"timeline", "--out", svg, File("run.jsonl", run.Text())});
    ASSERT_EQ(drawing.exit_code, 0) << drawing.errors;
    const auto drawn = ReadSvg(svg);

    EXPECT_EQ(qz::test::DrawnBars(*drawn),
              (std::vector<DrawnBar>{{"17", "input 1", "40F4F0101001", "15", "end"}}));
    EXPECT_TRUE(Contains(drawn->WithClass("alarm-bar")[0]->AllText(),
                         "raised in round 15 (raised after 5.2 s (delay 5 s)), still raised"));
    EXPECT_EQ(MarkRounds(*drawn, "absorbed"), (std::vector<std::string>{"2", "16"}));
    const std::string text = drawn->AllText();
    EXPECT_TRUE(Contains(text, "alarm absorbed after 0.5 s (delay 5 s)")) << text;
    EXPECT_TRUE(Contains(text, "recovery absorbed after 0 s (delay 3 s)")) << text;
    EXPECT_TRUE(Contains(text, "Delays: input 1 alarm 5 s, recovery 3 s")) << text;
    EXPECT_EQ(MarkRounds(*drawn, "cache"), std::vector<std::string>{"0"});
    EXPECT_EQ(MarkRounds(*drawn, "failed-call"), std::vector<std::string>{"17"});
    EXPECT_EQ(MarkRounds(*drawn, "run-failed"), std::vector<std::string>{"17"});
    EXPECT_EQ(drawn->Attribute("data-first-round"), "0");
}

struct BadInput {
    const char* name;
    std::string lines;
    std::string error;  // after "qz-host: FILE"
};

// Input that would draw a wrong picture is refused, naming the line;
// nothing is written.
TEST_F(Timeline, UnusableLinesAreNamedWithTheirNumber) {
    const std::string start = EventLines().Text();  // start and init: lines 1 and 2
    const BadInput cases[] = {
        {"readable_output", "qz-host: plug-in p, 1 device\n== round 1  DI 1=1\n",
         ":2: not JSON (the events of qz-host --json): "},
        {"torn_line", start + R"({"di":{"1":1},"event":"round","ro)" + "\n",
         ":3: not JSON (the events of qz-host --json): "},
        {"round_before_start",
         R"({"di":{},"event":"round","round":1})"
         "\n",
         ":1: a round event before the start event of a run"},
        {"second_run", start + start, ":3: a second start event: give the events of one run"},
        {"round_left_out",
         EventLines().Round(1).Text() + R"({"di":{},"event":"round","round":3})"
                                        "\n",
         ":5: round 3 follows round 1"},
        {"event_of_another_round",
         EventLines()
             .Round(1)
             .Line(R"({"dataId":17,"event":"values","round":2,"values":{}})")
             .Text(),
         ":5: the values event is of round 2 in round 1"},
        {"unknown_device",
         EventLines()
             .Round(1)
             .Line(R"({"dataId":18,"event":"values","round":1,"values":{}})")
             .Text(),
         ":5: data id 18 is not a device of the start event"},
        {"cleared_unraised", EventLines().Round(1).Alarm("cleared", "40F4F0101001").Text(),
         ":5: alarm 40F4F0101001 clears but was not raised"},
        {"raised_twice",
         EventLines()
             .Round(0)
             .Alarm("raised", "40F4F0101001")
             .Round(0)
             .Alarm("raised", "40F4F0101001")
             .Text(),
         ":9: alarm 40F4F0101001 is raised again without being cleared"},
        {"record_without_status",
         start + R"({"di":{},"event":"round","round":1})"
                 "\n"
                 R"({"dataId":17,"event":"record","round":1,"value1":"0"})"
                 "\n",
         ":4: the record event has no whole number \"value1\""},
        {"delay_line_unread",
         EventLines()
             .Round(0)
             .Line(qz::test::DelayLineLead(AlarmDelay::Event::kRaised) + "soon")
             .Text(),
         ":5: a delay line of the plug-in that does not read as one"},
        {"event_after_stop", EventLines().Round(1).Stop().Round(1).Text(),
         ":7: a round event after the stop event of the run"},
        {"unknown_event", EventLines().Round(1).Line(R"({"event":"reboot","round":1})").Text(),
         ":5: an event of a kind qz-host does not write: \"reboot\""},
        {"negative_round", start + R"({"di":{},"event":"round","round":-1})" + "\n",
         ":3: the round event's \"round\" is -1, not a round number (a whole number from 0 to "
         "4294967295)"},
        {"huge_round",
         EventLines().Round(1).Line(R"({"dataId":17,"event":"values","round":99999999999})").Text(),
         ":5: the values event's \"round\" is 99999999999, not a round number (a whole number "
         "from 0 to 4294967295)"},
        {"period_out_of_range",
         R"({"devices":[17],"event":"start","period":-1,"plugin":"/p","rounds":null,"workdir":"/w"})"
         "\n",
         ":1: the start event's \"period\" is -1, not seconds from 0 to 86400"},
        {"no_start",
         R"({"dataId":17,"event":"values","round":1,"values":{}})"
         "\n",
         ":1: a values event before the start event of a run"},
        {"no_events", "",
         ": no events: the input is empty (give the JSON Lines of qz-host --json)"},
        {"blank_lines", "\n  \n\t\n",
         ": no events: the input is empty (give the JSON Lines of qz-host --json)"},
        {"torn_line_alone", R"({"devices":[17],"event":"sta)",
         ":1: not JSON (the events of qz-host --json): "},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string events = File(std::string(c.name) + ".jsonl", c.lines);
        const std::string svg = Path(std::string(c.name) + ".svg");
        const HostRun drawing = RunHost({"timeline", "--out", svg, events});
        EXPECT_EQ(drawing.exit_code, 2);
        EXPECT_EQ(drawing.errors.rfind("qz-host: " + events + c.error, 0), 0u) << drawing.errors;
        EXPECT_EQ(drawing.errors.find('\n'), drawing.errors.size() - 1) << drawing.errors;
        EXPECT_TRUE(ReadFileBytes(svg).empty());
    }
}

// A long run is binned into columns, and a single round's blink still shows
// in every lane: its alarm bar, its status and its level's range.
TEST_F(Timeline, BinningKeepsAOneRoundBlinkOfALongRun) {
    constexpr unsigned kRounds = 50000;
    constexpr unsigned kBlink = 31337;
    EventLines run;
    for (unsigned round = 1; round <= kRounds; ++round) {
        run.Round(round == kBlink ? 0 : 1);
        if (round == kBlink) run.Alarm("raised", "40F4F0101001");
        if (round == kBlink + 1) run.Alarm("cleared", "40F4F0101001");
    }
    run.Stop();
    const std::string svg = Path("long.svg");
    const HostRun drawing = RunHost({"timeline", "--out", svg, File("long.jsonl", run.Text())});
    ASSERT_EQ(drawing.exit_code, 0) << drawing.errors;
    const auto drawn = ReadSvg(svg);
    const int per_column = std::atoi(drawn->Attribute("data-rounds-per-column").c_str());
    ASSERT_GT(per_column, 1);

    EXPECT_EQ(qz::test::DrawnBars(*drawn),
              (std::vector<DrawnBar>{{"17", "input 1", "40F4F0101001", "31337", "31338"}}));
    const XmlElement& bar = *drawn->WithClass("alarm-bar")[0]->children[0];
    EXPECT_GE(std::atof(bar.Attribute("width").c_str()), 2.0);

    // The column holding the blink: its left and right edge.
    const unsigned first = kBlink - (kBlink - 1) % per_column;
    const double left = qz::test::RoundX(*drawn, first);
    const double right = qz::test::RoundX(*drawn, first + per_column);
    bool alarm_state_shown = false;
    const XmlElement& status = *drawn->WithClass("status")[0];
    for (const auto& rect : status.children) {
        const double x = std::atof(rect->Attribute("x").c_str());
        const double width = std::atof(rect->Attribute("width").c_str());
        if (rect->Attribute("fill") == "#f0a020" && x <= left + 0.1 && x + width >= right - 0.1) {
            alarm_state_shown = true;
        }
    }
    EXPECT_TRUE(alarm_state_shown);
    // The level line of input 1 goes down within the column and nowhere
    // else: its path drops to the lane's foot there.
    const std::string path = drawn->WithClass("level")[0]->Attribute("d");
    double x = 0;
    double lowest_x = -1;
    double max_y = 0;
    for (std::size_t i = 0; i < path.size();) {
        const char command = path[i++];
        char* end = nullptr;
        const double number = std::strtod(path.c_str() + i, &end);
        i = static_cast<std::size_t>(end - path.c_str());
        if (command == 'M') {
            x = number;
            std::strtod(path.c_str() + i + 1, &end);
            i = static_cast<std::size_t>(end - path.c_str());
        } else if (command == 'H') {
            x = number;
        } else if (command == 'V' && number > max_y) {
            max_y = number;
            lowest_x = x;
        }
    }
    EXPECT_GE(lowest_x, left);
    EXPECT_LE(lowest_x, right);
}

// The command line of a timeline.
TEST_F(Timeline, CommandLineMistakesAreRefused) {
    const std::string events = File("e.jsonl", EventLines().Text());
    const std::string config = File("devices.json", qz::test::kDevice17Config);
    const std::vector<std::vector<std::string>> cases = {
        {"timeline", events, events},
        {"timeline", "--rounds", "3", events},
        {"timeline", "--out"},
        {"check", config, "--timeline", Path("x.svg")},
        {"timeline", "--device", "x", events},
        {"timeline", "--device", "17", "--device", "17", events},
        {"timeline", events, "--device"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments[1]);
        const HostRun run = RunHost(arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.errors.rfind("qz-host: ", 0), 0u) << run.errors;
    }
}

// Standard input to standard output, as a pipe uses it.
TEST_F(Timeline, ReadsStandardInputAndWritesStandardOutput) {
    const std::string events =
        File("e.jsonl", EventLines().Round(0).Alarm("raised", "40F4F0101001").Text());
    const std::string svg = Path("out.svg");
    const std::string command =
        std::string("'") + QZ_HOST_EXECUTABLE + "' timeline - < '" + events + "' > '" + svg + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(qz::test::DrawnBars(*ReadSvg(svg)),
              (std::vector<DrawnBar>{{"17", "input 1", "40F4F0101001", "1", "end"}}));
}

// A run that fails still leaves its picture, which shows where it failed;
// the run's own error stays the one line on standard error.
TEST_F(Timeline, AFailedRunLeavesItsTimeline) {
    const std::string config = File("devices.json", qz::test::kDevice17Config);
    const std::string svg = Path("failed.svg");
    const HostRun run = RunHost({config, "--quiet-plugin", "--period", "0", "--rounds", "3",
                                 "--fault", "SaveDeviceHistory:1", "--timeline", svg});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.errors,
              "qz-host: device 17: round 2 failed: injected fault in SaveDeviceHistory\n");
    const auto drawn = ReadSvg(svg);
    EXPECT_EQ(MarkRounds(*drawn, "run-failed"), std::vector<std::string>{"2"});
    EXPECT_TRUE(Contains(drawn->AllText(), "failed in round 2")) << drawn->AllText();
}

// A shell command's exit status and what it wrote on standard error.
struct ShellRun {
    int exit_code = -1;
    std::string errors;
};

ShellRun RunShell(const std::string& command, const std::string& errors_file) {
    const int status = std::system((command + " 2> '" + errors_file + "'").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(errors_file)};
}

struct UnreadableInput {
    const char* name;
    std::function<std::string()> make;  // the file's name, made ready
    const char* reason;
};

// Whatever the events' file is, the one line says which file and the
// system's reason, with status 2; no exception of a stream ends qz-host.
TEST_F(Timeline, InputsThatCannotBeReadGiveTheSystemsReason) {
    const UnreadableInput cases[] = {
        {"folder",
         [this] {
             dir_.MakeDir("events");
             return Path("events");
         },
         "Is a directory"},
        {"vanished",
         [this] {
             const std::string path = File("gone.jsonl", EventLines().Text());
             std::remove(path.c_str());
             return path;
         },
         "No such file or directory"},
        // A read that fails after the file opened: the kernel refuses to
        // read a process's memory at address 0.
        {"read_fails", [] { return std::string("/proc/self/mem"); }, "Input/output error"},
        {"unreadable",
         [this] {
             const std::string path = File("locked.jsonl", EventLines().Text());
             chmod(path.c_str(), 0);
             return path;
         },
         "Permission denied"},
    };
    // root reads a file of mode 000: as root, qz-host reads it as nobody,
    // who may pass through the test's folder.
    std::string as_user;
    if (geteuid() == 0) {
        const std::string setpriv = qz::test::FindProgram("setpriv");
        if (!setpriv.empty()) {
            as_user = "'" + setpriv + "' --reuid=65534 --regid=65534 --clear-groups ";
            chmod(dir_.Path().c_str(), 0755);
        }
    }
    for (const UnreadableInput& c : cases) {
        SCOPED_TRACE(c.name);
        const bool unreadable = std::string(c.name) == "unreadable";
        if (unreadable && geteuid() == 0 && as_user.empty()) {
            std::printf("skipped: the unreadable file, as root without setpriv\n");
            continue;
        }
        const std::string events = c.make();
        const std::string svg = Path(std::string(c.name) + ".svg");
        const ShellRun drawing =
            RunShell((unreadable ? as_user : std::string()) + "'" + QZ_HOST_EXECUTABLE +
                         "' timeline --out '" + svg + "' '" + events + "'",
                     Path(std::string(c.name) + ".err"));
        EXPECT_EQ(drawing.exit_code, 2);
        EXPECT_EQ(drawing.errors, "qz-host: cannot read " + events + ": " + c.reason + "\n");
        EXPECT_TRUE(ReadFileBytes(svg).empty());
    }
    // Standard input that is a folder.
    dir_.MakeDir("input");
    const ShellRun piped = RunShell(
        std::string("'") + QZ_HOST_EXECUTABLE + "' timeline < '" + Path("input") + "' > /dev/null",
        Path("stdin.err"));
    EXPECT_EQ(piped.exit_code, 2);
    EXPECT_EQ(piped.errors, "qz-host: cannot read standard input: Is a directory\n");
}

// A FIFO of events is announced and waited for, then drawn like a file.
TEST_F(Timeline, AFifoOfEventsIsWaitedForAndDrawn) {
    const std::string fifo = Path("events.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string events = EventLines().Round(0).Alarm("raised", "40F4F0101001").Stop().Text();
    // Opening the FIFO to write waits for qz-host to open it to read.
    std::thread writer([&] { std::ofstream(fifo) << events; });
    const std::string svg = Path("fifo.svg");
    const HostRun drawing = RunHost({"timeline", "--out", svg, fifo});
    writer.join();
    EXPECT_EQ(drawing.exit_code, 0);
    EXPECT_EQ(drawing.errors, "qz-host: waiting for " + fifo + ", a FIFO, to be written\n");
    EXPECT_EQ(qz::test::DrawnBars(*ReadSvg(svg)),
              (std::vector<DrawnBar>{{"17", "input 1", "40F4F0101001", "1", "end"}}));

    // One that nobody writes waits until a stop signal, which ends it as it
    // ends a run: status 0 and no picture.
    const std::string unwritten = Path("unwritten.fifo");
    ASSERT_EQ(mkfifo(unwritten.c_str(), 0600), 0);
    qz::test::HostStart start;
    start.errors_on_pipe = true;
    qz::test::HostProcess host({"timeline", "--out", Path("unwritten.svg"), unwritten}, start);
    std::string waiting;
    ASSERT_TRUE(host.ReadErrorLine(waiting));
    EXPECT_EQ(waiting, "qz-host: waiting for " + unwritten + ", a FIFO, to be written");
    host.Signal(SIGTERM);
    const HostRun stopped = host.Finish();
    EXPECT_EQ(stopped.exit_code, 0);
    EXPECT_EQ(stopped.errors, "qz-host: waiting for " + unwritten +
                                  ", a FIFO, to be written\nqz-host: stopped by SIGTERM\n");
    EXPECT_TRUE(ReadFileBytes(Path("unwritten.svg")).empty());
}

// An SVG that is not written is status 1, to a file as to standard output.
TEST_F(Timeline, AnSvgNotWrittenIsStatusOne) {
    const std::string events = File("e.jsonl", EventLines().Round(1).Stop().Text());
    const HostRun to_file = RunHost({"timeline", "--out", Path("missing/t.svg"), events});
    EXPECT_EQ(to_file.exit_code, 1);
    EXPECT_EQ(to_file.errors.rfind("qz-host: cannot write " + Path("missing/t.svg") + ": ", 0), 0u)
        << to_file.errors;
    const ShellRun to_full =
        RunShell(std::string("'") + QZ_HOST_EXECUTABLE + "' timeline '" + events + "' > /dev/full",
                 Path("full.err"));
    EXPECT_EQ(to_full.exit_code, 1);
    EXPECT_EQ(to_full.errors,
              "qz-host: cannot write the SVG to standard output: No space left on device\n");
}

// A run stopped while it waits for its configuration on a FIFO has a stop
// event and no start event: --timeline draws it as a run without devices,
// and the run's status stays 0.
TEST_F(Timeline, ARunStoppedBeforeItStartedIsDrawnEmpty) {
    const std::string fifo = Path("config.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string svg = Path("stopped.svg");
    qz::test::HostStart start;
    start.errors_on_pipe = true;
    qz::test::HostProcess host({fifo, "--json", "--timeline", svg}, start);
    std::string waiting;
    ASSERT_TRUE(host.ReadErrorLine(waiting));
    EXPECT_EQ(waiting, "qz-host: waiting for " + fifo + ", a FIFO, to be written");
    host.Signal(SIGTERM);
    const HostRun run = host.Finish();
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.lines,
              std::vector<std::string>{R"({"event":"stop","reason":"SIGTERM","rounds":0})"});
    const auto drawn = ReadSvg(svg);
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(
        Contains(drawn->AllText(), "stopped (SIGTERM) before it started: no devices, no rounds"))
        << drawn->AllText();
}

struct OddRun {
    const char* name;
    std::string lines;
    std::string warning;  // after "qz-host: FILE", or empty for none
    std::vector<std::string> shown;
};

// Runs that end or begin in an unusual way are drawn with what they have,
// status 0: the only line on standard error is the warning given.
TEST_F(Timeline, OddRunsAreDrawnWithWhatTheyHave) {
    const std::string settings = R"({"appSetting":{"b_mode":1,"di1_alarm_delay":5}})";
    // DI 1 in alarm in round 2 only, absorbed in round 3.
    const auto blink = [&](const std::string& period) {
        return EventLines(settings, period)
            .Round(1)
            .Round(0)
            .Round(1)
            .DelayLine(AlarmDelay::Event::kAlarmAbsorbed, "0.0", 5)
            .Stop()
            .Text();
    };
    const OddRun cases[] = {
        {"cut_short",
         EventLines().Round(1).Round(0).Alarm("raised", "40F4F0101001").Text() +
             R"({"di":{"1":1,"2":1,"3":1},"event":"rou)",
         ":9: the last line is cut short (it has no line end) and is left out: not JSON (the "
         "events of qz-host --json): ",
         {"2 rounds without a pause; the events end without a stop event"}},
        {"stopped_before_start",
         R"({"event":"stop","reason":"SIGTERM","rounds":0})"
         "\n",
         "",
         {"stopped (SIGTERM) before it started: no devices, no rounds"}},
        {"settings_unknown",
         EventLines("null").Round(1).Stop().Text(),
         "",
         {"Input 1 \u00b7 DI ?", "Input 3 \u00b7 DI ?", "alarm level unknown"}},
        {"blink_of_one_round",
         blink("0.5"),
         "",
         {"alarm absorbed: seen in round 2 only, less than 0.5 s",
          "(the plug-in: alarm absorbed after 0.0 s (delay 5 s))"}},
        // Rounds without a pause may be less than a tenth apart.
        {"blink_at_full_speed",
         blink("0"),
         "",
         {"round 3: alarm absorbed after 0.0 s (delay 5 s)"}},
        {"blink_at_a_tenth",
         blink("0.1"),
         "",
         {"alarm absorbed: seen in round 2 only, less than 0.1 s"}},
        {"blink_at_a_quarter",
         blink("0.25"),
         "",
         {"alarm absorbed: seen in round 2 only, less than 0.25 s"}},
        {"longer_blink",
         EventLines(settings, "0.5")
             .Round(0)
             .Round(0)
             .Round(1)
             .DelayLine(AlarmDelay::Event::kAlarmAbsorbed, "0.5", 5)
             .Stop()
             .Text(),
         "",
         {"round 3: alarm absorbed after 0.5 s (delay 5 s)"}},
    };
    for (const OddRun& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string events = File(std::string(c.name) + ".jsonl", c.lines);
        const std::string svg = Path(std::string(c.name) + ".svg");
        const HostRun drawing = RunHost({"timeline", "--out", svg, events});
        EXPECT_EQ(drawing.exit_code, 0) << drawing.errors;
        if (c.warning.empty()) {
            EXPECT_EQ(drawing.errors, "");
        } else {
            EXPECT_EQ(drawing.errors.rfind("qz-host: " + events + c.warning, 0), 0u)
                << drawing.errors;
            EXPECT_EQ(drawing.errors.find('\n'), drawing.errors.size() - 1) << drawing.errors;
        }
        const auto drawn = ReadSvg(svg);
        ASSERT_TRUE(drawn);
        const std::string text = drawn->AllText();
        for (const std::string& shown : c.shown) EXPECT_TRUE(Contains(text, shown)) << text;
    }
}

// Readable output says it too, under the plug-in's line, and its
// words come from the same place as the timeline's.
TEST_F(Timeline, ReadableOutputSaysWhichRoundABlinkWasSeenIn) {
    const std::string examples = QZ_EXAMPLE_DIR;
    const HostRun run = RunHost({examples + "/transfer_switch.json", "--workdir", examples,
                                 "--scenario", examples + "/blink.txt", "--period", "0.1"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::vector<std::string> notes;
    for (std::size_t i = 1; i < run.lines.size(); ++i) {
        if (run.lines[i].rfind("qz-host: note: ", 0) != 0) continue;
        notes.push_back(run.lines[i - 1] + "\n" + run.lines[i]);
    }
    EXPECT_EQ(notes,
              std::vector<std::string>{
                  "  [plugin] QZ_AC_PDU alarm delay di1: alarm absorbed after 0.0 s (delay 5 "
                  "s)\nqz-host: note: di1 alarm absorbed: seen in round 3 only, less than "
                  "0.1 s"});
    // JSON Lines carry the plug-in's line alone.
    const HostRun json =
        RunHost({examples + "/transfer_switch.json", "--workdir", examples, "--scenario",
                 examples + "/blink.txt", "--period", "0.1", "--json"});
    ASSERT_EQ(json.exit_code, 0) << json.errors;
    EXPECT_EQ(json.errors.find("note"), std::string::npos) << json.errors;
}

struct ColumnCase {
    const char* name;
    unsigned rounds;
    std::vector<std::pair<unsigned, unsigned>> alarms;  // raised, cleared (0: still raised)
    unsigned per_column;
    std::size_t bars;  // as drawn, merged
    std::string last_bar_title;
};

// Rounds fill the columns the picture has room for, and every bar reaches
// from the left edge of its raised round to the left edge of its cleared
// one, or through the last round when it is still raised.
TEST_F(Timeline, RoundsFillTheColumnsAndBarsReachTheirRounds) {
    const ColumnCase cases[] = {
        {"one_round_a_column_at_the_limit", 455, {{100, 200}}, 1, 1, "cleared in round 200"},
        {"an_exact_multiple_of_the_limit", 910, {{10, 20}}, 2, 1, "cleared in round 20"},
        {"just_past_a_multiple", 911, {{10, 20}}, 3, 1, "cleared in round 20"},
        {"raised_at_the_end", 6, {{4, 0}}, 1, 1, "still raised at the end (round 6)"},
        {"raised_at_the_end_of_a_binned_run",
         910,
         {{900, 0}},
         2,
         1,
         "still raised at the end (round 910)"},
        {"merged_with_one_open",
         50000,
         {{40000, 40001}, {40002, 0}},
         110,
         1,
         "2 alarms 40F4F0101001 in rounds 40000 to 50000, 1 of them still raised at the end"},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventLines run;
        for (unsigned round = 1; round <= c.rounds; ++round) {
            bool in_alarm = false;
            for (const auto& [raised, cleared] : c.alarms) {
                in_alarm = in_alarm || (raised <= round && (cleared == 0 || round < cleared));
            }
            run.Round(in_alarm ? 0 : 1);
            for (const auto& [raised, cleared] : c.alarms) {
                if (cleared == round) run.Alarm("cleared", "40F4F0101001");
                if (raised == round) run.Alarm("raised", "40F4F0101001");
            }
        }
        run.Stop();
        const auto drawn = Drawn(c.name, run.Text());
        ASSERT_TRUE(drawn);

        // Two pixels a column at the least.
        const auto most_columns =
            static_cast<unsigned>(std::atof(drawn->Attribute("data-plot-width").c_str()) / 2);
        const unsigned per_column = (c.rounds + most_columns - 1) / most_columns;
        EXPECT_EQ(per_column, c.per_column);
        EXPECT_EQ(drawn->Attribute("data-rounds-per-column"), std::to_string(c.per_column));
        const unsigned columns = (c.rounds + c.per_column - 1) / c.per_column;
        EXPECT_EQ(drawn->Attribute("data-round-span"), std::to_string(columns * c.per_column));
        if (c.rounds >= most_columns) {
            EXPECT_GT(columns, most_columns / 2) << "the picture uses less than half its width";
        }

        const auto bars = drawn->WithClass("alarm-bar");
        ASSERT_EQ(bars.size(), c.bars);
        const XmlElement& last = *bars.back();
        const XmlElement& rect = *last.children.at(0);
        const unsigned cleared_round = c.alarms.back().second;
        const bool open = cleared_round == 0;
        const double right = qz::test::RoundX(*drawn, open ? c.rounds + 1 : cleared_round);
        const double drawn_right =
            std::atof(rect.Attribute("x").c_str()) + std::atof(rect.Attribute("width").c_str());
        EXPECT_NEAR(drawn_right, std::max(right, std::atof(rect.Attribute("x").c_str()) + 2), 0.15);
        EXPECT_EQ(last.Attribute("data-open"), open ? "1" : "0");
        EXPECT_EQ(last.WithClass("open-end").size(), open ? 1u : 0u);
        EXPECT_TRUE(Contains(last.AllText(), c.last_bar_title)) << last.AllText();
    }
}

struct ClockCase {
    const char* name;
    const char* period;
    std::function<std::string(unsigned)> stamp;  // of each round
    unsigned rounds;
    std::vector<std::string> jumps;  // the rounds of the marks
    std::vector<std::string> shown;
};

std::string Stamp(long seconds) {
    const long day = ((seconds % 86400) + 86400) % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-21 %02ld:%02ld:%02ld", day / 3600, day / 60 % 60,
                  day % 60);
    return text;
}

// The time axis marks the rounds where the wall clock jumped, with how
// far, and tells rounds apart that are less than a second apart.
TEST_F(Timeline, TheTimeAxisMarksClockJumps) {
    constexpr long kTen = 10 * 3600;
    const ClockCase cases[] = {
        {"forward_then_back",
         "1",
         [](unsigned r) { return Stamp(kTen + r + (r > 10 ? 3600 : 0) - (r > 20 ? 7200 : 0)); },
         30,
         {"11", "21"},
         {"clock +1 h", "clock -2 h",
          "the clock jumped +1 h before round 11: 2026-12-21 10:00:10 "
          "to 2026-12-21 11:00:11"}},
        {"steady", "1", [](unsigned r) { return Stamp(kTen + r); }, 30, {}, {}},
        // A stepped run waits for its input: only a clock going back jumps.
        {"stepped_waits", "null", [](unsigned r) { return Stamp(kTen + r * 600); }, 5, {}, {}},
        {"stepped_goes_back",
         "null",
         [](unsigned r) { return Stamp(kTen + r - (r > 3 ? 60 : 0)); },
         5,
         {"4"},
         {"clock -59 s"}},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventLines run("{}", c.period);
        for (unsigned round = 1; round <= c.rounds; ++round) run.At(c.stamp(round)).Round(1);
        run.Stop();
        const auto drawn = Drawn(c.name, run.Text());
        ASSERT_TRUE(drawn);
        EXPECT_EQ(MarkRounds(*drawn, "clock-jump"), c.jumps);
        const std::string text = drawn->AllText();
        for (const std::string& shown : c.shown) EXPECT_TRUE(Contains(text, shown)) << text;
    }
}

// Polled every 0.3 s, the records' whole seconds repeat; the axis gives
// each labelled round its own time, with tenths, within a period of the
// time the round ran at.
TEST_F(Timeline, SubSecondRoundsGetTenthsOnTheAxis) {
    EventLines run("{}", "0.3");
    constexpr unsigned kRounds = 60;
    for (unsigned round = 1; round <= kRounds; ++round) {
        run.At(Stamp(10 * 3600 + static_cast<long>(round * 3 / 10))).Round(1);
    }
    run.Stop();
    const auto drawn = Drawn("tenths", run.Text());
    ASSERT_TRUE(drawn);
    // Round labels and time labels share their x.
    std::map<std::string, unsigned> round_at;
    std::map<std::string, std::string> time_at;
    const std::regex time(R"(10:00:(\d\d)\.(\d))");
    std::function<void(const XmlElement&)> walk = [&](const XmlElement& element) {
        if (element.name == "text") {
            const std::string x = element.Attribute("x");
            if (std::regex_match(element.text, time)) {
                time_at[x] = element.text;
            } else if (!element.text.empty() &&
                       element.text.find_first_not_of("0123456789") == std::string::npos) {
                round_at[x] = static_cast<unsigned>(std::stoul(element.text));
            }
        }
        for (const auto& child : element.children) walk(*child);
    };
    walk(*drawn);
    ASSERT_GE(time_at.size(), 5u);
    std::set<std::string> distinct;
    for (const auto& [x, shown] : time_at) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(round_at.count(x), 1u);
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(shown, parts, time));
        const double seconds = std::stoi(parts[1]) + std::stoi(parts[2]) / 10.0;
        EXPECT_NEAR(seconds, round_at[x] * 0.3, 0.31);
        distinct.insert(shown);
    }
    EXPECT_EQ(distinct.size(), time_at.size());
}

// A run of many devices: a summary at the top names each device with its
// alarms; above a few devices it is the whole picture and says how to draw
// one, which --device does.
TEST_F(Timeline, ManyDevicesAreSummedUpAndOneCanBePicked) {
    const auto config_of = [](unsigned devices) {
        std::string config = "[";
        for (unsigned id = 1; id <= devices; ++id) {
            // Device 2 reads its mains on DI 4, which the scenario never drops.
            config +=
                std::string(id == 1 ? "" : ",") + R"({"dataId":)" + std::to_string(id) +
                R"(,"settings":{"appSetting":{"b_mode":1,"di1_mode":0,"di2_mode":0,"di3_mode":0)" +
                (id == 2 ? R"(,"di1":4)" : "") + "}}}";
        }
        return config + "]";
    };
    const std::string scenario = File("s.txt", "1: 1=1 2=1 3=1 4=1\n3: 1=0\n5: 1=1\n6: 2=0\n7:\n");
    struct Case {
        unsigned devices;
        std::vector<std::string> device_argument;
        std::size_t bars;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {3,
         {},
         5,
         {"3 devices", "Devices 1, 3 (2 devices):",
          "2 alarms: 40F4F0101001 raised 3, cleared 5; 40F4F0201001 raised 6, still raised",
          "Device 2:", "1 alarm: 40F4F0201001 raised 6, still raised",
          "Device 3 \u00b7 qz_ac_pdu"}},
        {25,
         {},
         0,
         {"25 devices", "draw one with qz-host timeline --device ID",
          "Devices 1, 3 to 25 (24 devices):", "Device 2:"}},
        {25, {"--device", "2"}, 1, {"Device 2 \u00b7 qz_ac_pdu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.devices) + " devices");
        const std::string config = File("many.json", config_of(c.devices));
        const HostRun run =
            RunHost({config, "--scenario", scenario, "--period", "0", "--json", "--quiet-plugin"});
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        std::string lines;
        for (const std::string& line : run.lines) lines += line + "\n";
        const std::string events = File("many.jsonl", lines);
        const std::string svg = Path("many.svg");
        std::vector<std::string> arguments = {"timeline", "--out", svg};
        arguments.insert(arguments.end(), c.device_argument.begin(), c.device_argument.end());
        arguments.push_back(events);
        const HostRun drawing = RunHost(arguments);
        ASSERT_EQ(drawing.exit_code, 0) << drawing.errors;
        const auto drawn = ReadSvg(svg);
        EXPECT_EQ(drawn->WithClass("alarm-bar").size(), c.bars);
        const std::string text = drawn->AllText();
        for (const std::string& shown : c.shown) EXPECT_TRUE(Contains(text, shown)) << text;
        if (!c.device_argument.empty()) {
            EXPECT_FALSE(Contains(text, "Device 1 \u00b7")) << text;
        }
    }
    const HostRun unknown = RunHost({"timeline", "--device", "99", Path("many.jsonl")});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.errors,
              "qz-host: --device 99: the run has no device 99 (its devices: 1 to 25)\n");
}

}  // namespace
