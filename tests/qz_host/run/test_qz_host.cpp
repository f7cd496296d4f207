// qz-host run as a user runs it: the bundled example, scripted scenarios,
// DI level files, signals, the cache and the errors that end a run.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/qz_host/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::EventsOfKind;
using qz::test::HostProcess;
using qz::test::HostRun;
using qz::test::JsonEvents;
using qz::test::kDevice17Config;
using qz::test::ReadFileBytes;
using qz::test::RunHost;

// Bytes 4 to 6 of a record: value1 to value3.
std::vector<int> RecordValues(const std::string& record) {
    return {record.at(4), record.at(5), record.at(6)};
}

std::vector<int> EventValues(const Json::Value& event) {
    return {event["value1"].asInt(), event["value2"].asInt(), event["value3"].asInt()};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class QzHost : public ::testing::Test {
protected:
    qz::test::TempWorkDir dir_;

    std::string File(const std::string& name, const std::string& contents) const {
        dir_.Write(name, contents);
        return dir_.Path() + "/" + name;
    }
};

// The README's first command: the example runs from any directory, raises
// the mains alarm in the round DI 1 reaches its alarm level (round 3) and
// clears it in the round it leaves it (round 6).
TEST_F(QzHost, BundledExampleRunsWithNoArgumentsFromAnyDirectory) {
    const HostRun run = RunHost({});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::string output;
    for (const std::string& line : run.lines) output += line + "\n";
    const std::size_t raised =
        output.find("17 ALARM RAISED  40F4F0101001  市电供电状态 (mains supply)  level 1\n");
    const std::size_t cleared =
        output.find("17 alarm cleared 40F4F0101001  市电供电状态 (mains supply)  level 1\n");
    ASSERT_NE(raised, std::string::npos) << output;
    ASSERT_NE(cleared, std::string::npos) << output;
    EXPECT_LT(output.find("== round 3"), raised);
    EXPECT_LT(raised, output.find("== round 4"));
    EXPECT_LT(output.find("== round 6"), cleared);
    EXPECT_LT(cleared, output.find("== round 7"));
    EXPECT_TRUE(Contains(output, "17 published  data id 17  value1 0  value2 0  value3 1  at "));
    EXPECT_TRUE(Contains(output, "17 values    value1 0  value2 0  value3 1"));
    EXPECT_TRUE(
        Contains(output, "  [plugin] QZ_AC_PDU::process di1_:1 read_value:0 mode:0 value:0"));
    EXPECT_TRUE(Contains(output, "qz-host: stopped after 7 rounds (scenario)"));
}

// The events of a scripted run, in order, and nothing but JSON on standard
// output: the plug-in's lines go to standard error.
TEST_F(QzHost, JsonLinesOfAScriptedScenarioComeInOrder) {
    const std::string devices = File("devices.json", kDevice17Config);
    const std::string scenario =
        File("scenario.txt", "1: 1=1 2=1 3=1\n2: 1=0   # mains fails\n\n4: 1=1\n");
    const HostRun run = RunHost({devices, "--scenario", scenario, "--json", "--period", "0"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const std::vector<Json::Value> events = JsonEvents(run);
    std::vector<std::string> seen;
    for (const Json::Value& event : events) {
        const std::string kind = event["event"].asString();
        const std::string round = event["round"].asString();
        if (kind == "record") {
            seen.push_back(round + " record " + event["value1"].asString() +
                           event["value2"].asString() + event["value3"].asString());
        } else if (kind == "alarm") {
            seen.push_back(round + " alarm " + event["state"].asString() + " " +
                           event["signalId"].asString() + " " + event["alarmId"].asString() + " " +
                           event["description"].asString() + " " + event["level"].asString());
        } else if (kind == "values") {
            const Json::Value& values = event["values"];
            seen.push_back(round + " values " + values["value1"].asString() +
                           values["value2"].asString() + values["value3"].asString());
        } else if (kind == "stop") {
            seen.push_back(event["rounds"].asString() + " stop " + event["reason"].asString());
        }
    }
    const std::vector<std::string> expected = {
        "1 record 111",
        "1 values 111",
        "2 record 011",
        "2 alarm raised 40F4F0101001 40F4F0101001 市电供电状态 1",
        "2 values 011",
        "3 record 011",
        "3 values 011",
        "4 record 111",
        "4 alarm cleared 40F4F0101001 40F4F0101001 市电供电状态 1",
        "4 values 111",
        "4 stop scenario"};
    EXPECT_EQ(seen, expected);
    const Json::Value record = EventsOfKind(events, "record").at(0);
    EXPECT_EQ(record["dataId"].asUInt(), 17u);
    EXPECT_EQ(record["recordDataId"].asUInt(), 17u);
    EXPECT_EQ(record["typeId"].asInt(), 5174);
    EXPECT_EQ(record["time"].asString().size(), 19u);  // YYYY-MM-DD hh:mm:ss
    EXPECT_EQ(EventsOfKind(events, "history").size(), 4u);
    EXPECT_TRUE(Contains(run.errors, "QZ_AC_PDU::process di1_:1 read_value:0 mode:0 value:0"));
}

// A UTF-8 byte order mark, which some editors write at a file's start, is
// skipped there (as in the configuration) and may stand in a comment;
// anywhere else the line it spoils is named with the mark.
TEST_F(QzHost, ScenarioSkipsAByteOrderMarkAtItsStartOnly) {
    const std::string devices = File("devices.json", kDevice17Config);
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // after "qz-host: FILE"; empty: both rounds run
    };
    const std::string misplaced =
        ": the line holds a UTF-8 byte order mark, which only the file's start may carry\n";
    const Case cases[] = {
        {"at_the_start", mark + "1: 1=0 2=1 3=1\n2: 1=1\n", ""},
        {"in_a_comment", "1: 1=0 2=1 3=1  # " + mark + "\n2: 1=1\n", ""},
        {"starting_a_later_line", "1: 1=0 2=1 3=1\n" + mark + "2: 1=1\n", ":2:1" + misplaced},
        {"inside_a_line", "1: 1=0 2=1 3=1\n2: " + mark + "1=1\n", ":2:4" + misplaced},
        // A column counts characters.
        {"after_a_wide_character", "1: 1=0 2=1 3=1\n2: \u00fc" + mark + "1=1\n",
         ":2:5" + misplaced},
        {"twice_at_the_start", mark + mark + "1: 1=0 2=1 3=1\n", ":1:1" + misplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scenario = File("scenario.txt", c.text);
        const HostRun run =
            RunHost({devices, "--scenario", scenario, "--json", "--quiet-plugin", "--period", "0"});
        if (!c.error.empty()) {
            EXPECT_EQ(run.exit_code, 2);
            EXPECT_EQ(run.errors, "qz-host: " + scenario + c.error);
            EXPECT_TRUE(run.lines.empty());
            continue;
        }
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        std::vector<int> mains;
        for (const Json::Value& record : EventsOfKind(JsonEvents(run), "record")) {
            mains.push_back(record["value1"].asInt());
        }
        EXPECT_EQ(mains, (std::vector<int>{0, 1}));
    }
}

// A line that is not a scenario's is named with its line and the column of
// the word at fault, and ends the run before it starts; blanks, tabs and a
// comment around a good line are no fault.
TEST_F(QzHost, ScenarioErrorsNameTheirLineAndColumn) {
    const std::string devices = File("devices.json", kDevice17Config);
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // after "qz-host: FILE:"; empty: the scenario runs
    };
    const Case cases[] = {
        {"blanks_tabs_and_a_comment", "\t 1:\t1=0   2=1\r\n  # mains fails\n\n2: 1=1 # back\n", ""},
        {"no_round", "1: 1=0\n  1=1\n",
         "2:3: a line starts with its round and a colon, as in \"3: 1=0\""},
        {"no_colon", "1 1=0\n", "1:1: a line starts with its round and a colon, as in \"3: 1=0\""},
        {"round_zero", "0: 1=0\n", "1:1: rounds are counted from 1"},
        {"round_repeated", "1: 1=0\n\t1: 1=1\n", "2:2: rounds must rise from line to line"},
        {"level_beyond_255", "1: 1=0 2=256\n",
         "1:8: \"2=256\" is not CH=LEVEL with a level from 0 to 255"},
        {"no_level", "1: 1=0\t2\n", "1:8: \"2\" is not CH=LEVEL with a level from 0 to 255"},
        {"channel_not_a_number", "1:  x=1\n",
         "1:5: \"x=1\" is not CH=LEVEL with a level from 0 to 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scenario = File("scenario.txt", c.text);
        const HostRun run =
            RunHost({devices, "--scenario", scenario, "--json", "--quiet-plugin", "--period", "0"});
        if (c.error.empty()) {
            EXPECT_EQ(run.exit_code, 0) << run.errors;
            EXPECT_EQ(EventsOfKind(JsonEvents(run), "round").size(), 2u);
            continue;
        }
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.errors, "qz-host: " + scenario + ":" + c.error + "\n");
        EXPECT_TRUE(run.lines.empty());
    }
}

// The bundled blink: the mains reads its alarm level for one round, which
// the 5-second alarm delay of transfer_switch.json absorbs. The records and
// the values show the blink; the host sees no alarm.
TEST_F(QzHost, AlarmDelayAbsorbsTheBundledBlink) {
    const std::string examples = QZ_EXAMPLE_DIR;
    const HostRun run = RunHost({examples + "/transfer_switch.json", "--scenario",
                                 examples + "/blink.txt", "--json", "--period", "0"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const std::vector<Json::Value> events = JsonEvents(run);
    std::vector<int> mains;
    for (const Json::Value& record : EventsOfKind(events, "record")) {
        mains.push_back(record["value1"].asInt());
    }
    EXPECT_EQ(mains, (std::vector<int>{1, 1, 0, 1, 1, 1}));
    EXPECT_TRUE(EventsOfKind(events, "alarm").empty());
    // The mains is read in alarm in one round only: no time passes between
    // its first and its last alarm reading.
    const std::string prefix = "QZ_AC_PDU alarm delay di1: alarm absorbed after ";
    const std::size_t line = run.errors.find(prefix);
    ASSERT_NE(line, std::string::npos) << run.errors;
    const std::size_t end = run.errors.find('\n', line);
    const std::string rest = run.errors.substr(line + prefix.size(), end - line - prefix.size());
    EXPECT_EQ(rest, "0.0 s (delay 5 s)");
    EXPECT_EQ(run.errors.find("QZ_AC_PDU alarm delay", end), std::string::npos) << run.errors;
}

TEST_F(QzHost, QuietPluginHidesThePluginsLinesOnly) {
    const std::string devices = File("devices.json", kDevice17Config);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "readable");
        std::vector<std::string> arguments = {devices,    "--rounds", "1",
                                              "--period", "0",        "--quiet-plugin"};
        if (json) arguments.push_back("--json");
        const HostRun run = RunHost(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        bool published = false;
        for (const std::string& line : run.lines) {
            EXPECT_FALSE(Contains(line, "QZ_AC_PDU::process")) << line;
            published = published || Contains(line, json ? "\"record\"" : "17 published");
        }
        EXPECT_TRUE(published);
    }
}

// --di holds a level and wins over the scenario for its channel; a level
// file is read again at every round, so `echo 0 > FILE` takes effect in the
// next round, and an empty file (caught mid-write) or one that vanished
// keeps the last level, the latter with a note naming the file and the
// system's reason. --step runs one round per input line.
TEST_F(QzHost, LevelFileIsReadAtEveryRound) {
    const std::string devices = File("devices.json", kDevice17Config);
    const std::string level = File("gpio/value", "1\n");
    const std::string scenario = File("scenario.txt", "1: 2=0 3=0\n");
    HostProcess host({devices, "--step", "--rounds", "10", "--json", "--quiet-plugin", "--scenario",
                      scenario, "--di", "1=@" + level, "--di", "3=1"},
                     true);
    struct Step {
        const char* file;  // before the round; nullptr: removed
        int level;         // DI 1 reads
        std::string note;  // of the round; empty: none
    };
    const Step steps[] = {
        {"1\n", 1, ""},
        {"0\n", 0, ""},
        {"", 0, ""},
        {nullptr, 0,
         "DI 1 keeps level 0: " + level + ": cannot read it: No such file or directory"},
        {"1\n", 1, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file == nullptr ? "removed" : step.file);
        if (step.file == nullptr) {
            dir_.Remove("gpio/value");
        } else {
            File("gpio/value", step.file);
        }
        host.WriteInput("\n");
        std::vector<std::string> lines;
        ASSERT_TRUE(host.ReadUntilEvent("values", &lines));
        std::vector<std::string> rounds;
        std::vector<std::string> notes;
        for (const std::string& line : lines) {
            if (Contains(line, "\"event\":\"round\"")) rounds.push_back(line);
            if (Contains(line, "\"event\":\"note\"") && Contains(line, "keeps level")) {
                notes.push_back(line);
            }
        }
        ASSERT_EQ(rounds.size(), 1u);
        const std::string di = "\"di\":{\"1\":" + std::to_string(step.level) + ",\"2\":0,\"3\":1}";
        EXPECT_TRUE(Contains(rounds[0], di)) << rounds[0];
        ASSERT_EQ(notes.size(), step.note.empty() ? 0u : 1u);
        if (!step.note.empty()) {
            EXPECT_TRUE(Contains(notes[0], "\"message\":\"" + step.note + "\"")) << notes[0];
        }
    }
    const HostRun run = host.Finish();
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const std::vector<Json::Value> events = JsonEvents(run);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["reason"].asString(), "end of input");
}

TEST_F(QzHost, StopSignalLetsTheRoundFinishAndSavesTheCache) {
    const std::string devices = File("devices.json", kDevice17Config);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string cache = dir_.Path() + "/cache-" + std::to_string(signal);
        HostProcess host({devices, "--json", "--period", "60", "--cache", cache, "--di", "1=0",
                          "--di", "2=1", "--di", "3=1"});
        ASSERT_TRUE(host.ReadUntilEvent("values"));
        host.Signal(signal);
        const HostRun run = host.Finish();
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        const std::vector<Json::Value> events = JsonEvents(run);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back()["event"].asString(), "stop");
        EXPECT_EQ(events.back()["reason"].asString(), signal == SIGINT ? "SIGINT" : "SIGTERM");
        EXPECT_EQ(events.back()["rounds"].asUInt(), 1u);
        const std::string record = ReadFileBytes(cache);
        ASSERT_EQ(record.size(), 14u);
        EXPECT_EQ(record.substr(0, 4), std::string("\x11\0\0\0", 4));
        EXPECT_EQ(RecordValues(record), (std::vector<int>{0, 1, 1}));
    }
}

// The second run's first round is the cached record: published, saved and
// answered with the first run's values before any input is sampled.
TEST_F(QzHost, CacheRoundTrip) {
    const std::string devices = File("devices.json", kDevice17Config);
    const std::string cache = dir_.Path() + "/record.cache";
    const HostRun first =
        RunHost({devices, "--json", "--quiet-plugin", "--period", "0", "--rounds", "2", "--cache",
                 cache, "--di", "1=0", "--di", "2=1", "--di", "3=0"});
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    EXPECT_EQ(EventsOfKind(JsonEvents(first), "cache").at(0)["status"].asString(), "missing");
    ASSERT_EQ(RecordValues(ReadFileBytes(cache)), (std::vector<int>{0, 1, 0}));

    const HostRun second =
        RunHost({devices, "--json", "--quiet-plugin", "--period", "0", "--rounds", "1", "--cache",
                 cache, "--di", "1=1", "--di", "2=1", "--di", "3=1"});
    ASSERT_EQ(second.exit_code, 0) << second.errors;
    const std::vector<Json::Value> events = JsonEvents(second);
    const std::vector<Json::Value> records = EventsOfKind(events, "record");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["round"].asUInt(), 0u);
    EXPECT_EQ(records[0]["recordDataId"].asUInt(), 17u);
    EXPECT_EQ(EventValues(records[0]), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(EventValues(records[1]), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(EventsOfKind(events, "history").at(0)["round"].asUInt(), 0u);
    const Json::Value cache_event = EventsOfKind(events, "cache").at(0);
    EXPECT_EQ(cache_event["status"].asString(), "loaded");
    EXPECT_EQ(cache_event["length"].asUInt(), 14u);
    const Json::Value answers = EventsOfKind(events, "values").at(0);
    EXPECT_EQ(answers["round"].asUInt(), 0u);
    EXPECT_EQ(answers["values"]["value1"].asFloat(), 0.0f);
    EXPECT_EQ(answers["values"]["value2"].asFloat(), 1.0f);
    EXPECT_EQ(answers["values"]["value3"].asFloat(), 0.0f);
    EXPECT_EQ(RecordValues(ReadFileBytes(cache)), (std::vector<int>{1, 1, 1}));
}

// A round that fails ends the run with its message and the device's data
// id, tells a reader of the events in a last stop event, and leaves the cache as the last completed
// round wrote it, although the failed round had already published its record.
TEST_F(QzHost, FailedRoundEndsTheRunAndKeepsTheCache) {
    const std::string devices = File("devices.json", kDevice17Config);
    const std::string cache = dir_.Path() + "/record.cache";
    ASSERT_EQ(RunHost({devices, "--quiet-plugin", "--period", "0", "--rounds", "1", "--cache",
                       cache, "--di", "1=0", "--di", "2=1", "--di", "3=0"})
                  .exit_code,
              0);
    // The cached record's round saves history once; the next save fails.
    const HostRun run = RunHost({devices, "--json", "--quiet-plugin", "--period", "0", "--rounds",
                                 "3", "--cache", cache, "--di", "1=1", "--di", "2=1", "--di", "3=1",
                                 "--fault", "SaveDeviceHistory:1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.errors,
              "qz-host: device 17: round 1 failed: injected fault in SaveDeviceHistory\n");
    const std::vector<Json::Value> records = EventsOfKind(JsonEvents(run), "record");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(EventValues(records[1]), (std::vector<int>{1, 1, 1}));
    const std::vector<Json::Value> stops = EventsOfKind(JsonEvents(run), "stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["reason"].asString(), "failed");
    EXPECT_EQ(stops[0]["error"].asString(),
              "device 17: round 1 failed: injected fault in SaveDeviceHistory");
    EXPECT_EQ(RecordValues(ReadFileBytes(cache)), (std::vector<int>{0, 1, 0}));
}

// A cache that is not one record is refused with a clear message; the host
// goes on and the next completed round writes a good record over it.
TEST_F(QzHost, CacheThatIsNotOneRecordIsRefusedAndTheRunGoesOn) {
    const std::string devices = File("devices.json", kDevice17Config);
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {{"empty", ""},
                          {"short", std::string("\x11\0\0\0\1", 5)},
                          {"long", std::string(20, '\x7f')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cache = File(std::string("cache-") + c.name, c.contents);
        const HostRun run = RunHost({devices, "--json", "--quiet-plugin", "--period", "0",
                                     "--rounds", "1", "--cache", cache});
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const std::vector<Json::Value> events = JsonEvents(run);
        const Json::Value refusal = EventsOfKind(events, "cache").at(0);
        EXPECT_EQ(refusal["status"].asString(), "refused");
        EXPECT_TRUE(Contains(refusal["message"].asString(),
                             "refused it: " + std::to_string(c.contents.size()) + " bytes"))
            << refusal["message"].asString();
        const std::vector<Json::Value> answers = EventsOfKind(events, "values");
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0]["refused"]["value1"].asString(), "数据未就绪");
        EXPECT_FALSE(answers[0]["values"].isMember("value1"));
        // Nothing sets DI 1: it reads the default level 1.
        EXPECT_EQ(answers[1]["values"]["value1"].asFloat(), 1.0f);
        const std::vector<Json::Value> records = EventsOfKind(events, "record");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]["round"].asUInt(), 1u);
        EXPECT_EQ(ReadFileBytes(cache).size(), 14u);
    }
}

// Errors end the run with one line on standard error, before any round.
TEST_F(QzHost, ErrorsGiveOneLineAndTheirExitCode) {
    const std::string good = File("devices.json", kDevice17Config);
    const std::string bad_json = File("bad.json", "[\n  {\"dataId\": 17,, \"settings\": {}}\n]\n");
    const std::string bad_id = File("id.json", "[{\"dataId\": -1}]");
    const std::string broken = File("broken/devices.json", kDevice17Config);
    dir_.Write("broken/ini/17.ini", "[AI]\nvolts=40F4F0101001,mains\n");  // mode 1 needs [ALARM]
    const std::string yaml = File("yaml/devices.json", kDevice17Config);
    dir_.Write("yaml/ini/17.yaml", "AI:\n  volts: a: b\n");
    const std::string ini = File("ini/devices.json", kDevice17Config);
    dir_.Write("ini/ini/17.ini", "[AI]\nvolts=40F4F0101001,mains\n  volts\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"json_syntax", {bad_json}, 2, {bad_json + ":2:17: "}},
        {"bad_data_id", {bad_id}, 2, {bad_id + ":1:13: ", "\"dataId\" must be a whole number"}},
        {"unknown_option", {good, "--fast"}, 2, {"unknown option --fast"}},
        {"missing_plugin",
         {good, "--plugin", dir_.Path() + "/none.so"},
         3,
         {"cannot load the plug-in: ", "none.so"}},
        {"no_entry_point",
         {good, "--plugin", qz::test::LibraryWithoutEntryPoint()},
         3,
         {"cannot find get_providers in the plug-in: ", "undefined symbol"}},
        {"init_setting",
         {broken, "--workdir", dir_.Path() + "/broken"},
         4,
         {"device 17: InitSetting failed: ", "ALARM"}},
        // A threshold file's error in the same form as check gives it.
        {"yaml_error_located",
         {yaml, "--workdir", dir_.Path() + "/yaml"},
         4,
         {"device 17: InitSetting failed: ./ini/17.yaml:2:11: illegal map value\n"}},
        {"ini_error_located",
         {ini, "--workdir", dir_.Path() + "/ini"},
         4,
         {"device 17: InitSetting failed: ./ini/17.ini:3:3: '=' character not found in line\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--rounds", "1", "--period", "0", "--quiet-plugin"});
        const HostRun run = RunHost(arguments);
        EXPECT_EQ(run.exit_code, c.exit_code);
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        EXPECT_EQ(run.errors.rfind("qz-host: ", 0), 0u) << run.errors;
        for (const std::string& part : c.message) {
            EXPECT_TRUE(Contains(run.errors, part)) << run.errors;
        }
        for (const std::string& line : run.lines) {
            EXPECT_FALSE(Contains(line, "== round")) << line;
        }
    }
}

}  // namespace
