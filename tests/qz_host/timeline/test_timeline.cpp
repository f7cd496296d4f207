// qz-host's timeline pictures: drawn during a run and from a run's JSON
// Lines, read back with an XML parser.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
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
    EXPECT_TRUE(
        Contains(drawn->WithClass("absorbed")[0]->AllText(), "round 4: alarm absorbed after "));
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
        {"no_events", "", ": no start event: these are not the JSON Lines of a qz-host run"},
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

}  // namespace
