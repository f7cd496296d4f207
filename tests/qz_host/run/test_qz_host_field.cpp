// qz-host as a commissioning engineer meets it: stop signals at any point,
// caches that are not this device's, output that cannot be written, and
// bad arguments that each end with one line and status 2.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/qz_host/cached_record.h"
#include "tests/qz_host/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::EventsOfKind;
using qz::test::FirstLine;
using qz::test::HostProcess;
using qz::test::HostRun;
using qz::test::IsWholeRecordOf17;
using qz::test::JsonEvents;
using qz::test::kDevice17Config;
using qz::test::ReadFileBytes;
using qz::test::Record;
using qz::test::RunHost;

// The temporary files of cache writes: "FILE.tmp". (A kill also leaves the
// lock file "FILE.lock", which holds no record and which the next run
// takes over.)
std::vector<std::string> TemporaryFiles(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

class QzHostField : public qz::test::HostFolderTest {};

// Where a stop signal finds the run, and how the test gets it there.
struct SignalCase {
    const char* name;
    int signal;
    // The FIFOs hold up the start: the stop event is the only event.
    enum Moment {
        kConfigurationFifo,
        kScenarioFifo,
        kLevelFileFifo,
        kBeforeFirstRound,
        kDuringRounds
    } moment;
    unsigned rounds;  // as the stop event gives them; kDuringRounds: at least 1
    bool HeldUpByAFifo() const { return moment <= kLevelFileFifo; }
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class StopSignal : public QzHostField, public ::testing::WithParamInterface<SignalCase> {};

// The run ends with status 0 and the stop event, and the cache holds a
// whole record: the one found at start or one that a finished round wrote.
TEST_P(StopSignal, EndsTheRunWithItsStopEventAndAWholeCache) {
    const SignalCase& c = GetParam();
    const std::string kept = Record(17, 0, 1, 1, std::time(nullptr));
    File("record.cache", kept);
    std::string config = devices_;
    std::vector<std::string> arguments = {"--json", "--quiet-plugin", "--cache", cache_};
    const std::string fifo = dir_.Path() + "/input.fifo";
    if (c.HeldUpByAFifo()) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    }
    if (c.moment == SignalCase::kConfigurationFifo) config = fifo;
    if (c.moment == SignalCase::kScenarioFifo)
        arguments.insert(arguments.end(), {"--scenario", fifo});
    if (c.moment == SignalCase::kLevelFileFifo)
        arguments.insert(arguments.end(), {"--di", "1=@" + fifo});
    arguments.insert(arguments.begin(), config);
    if (c.moment == SignalCase::kBeforeFirstRound) arguments.push_back("--step");
    if (c.moment == SignalCase::kDuringRounds) {
        arguments.insert(arguments.end(), {"--period", "0"});
    }
    qz::test::HostStart start;
    start.feed_input = c.moment == SignalCase::kBeforeFirstRound;
    start.errors_on_pipe = true;
    HostProcess host(arguments, start);
    const std::string waiting = "qz-host: waiting for " + fifo + ", a FIFO, to be written\n";
    std::string line;
    switch (c.moment) {
        case SignalCase::kConfigurationFifo:
        case SignalCase::kScenarioFifo:
        case SignalCase::kLevelFileFifo:
            // qz-host has the FIFO open and waits for its bytes.
            ASSERT_TRUE(host.ReadErrorLine(line));
            ASSERT_EQ(line + "\n", waiting);
            break;
        case SignalCase::kBeforeFirstRound:
            ASSERT_TRUE(host.ReadUntilEvent("values"));  // the cached record's round 0
            break;
        case SignalCase::kDuringRounds:
            ASSERT_TRUE(host.ReadUntilEvent("round"));
            break;
    }
    host.Signal(c.signal);
    const HostRun run = host.Finish();
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.errors, c.HeldUpByAFifo() ? waiting : "");
    const std::vector<Json::Value> events = JsonEvents(run);
    ASSERT_FALSE(events.empty());
    // A run stopped before its start event: a stop event without one.
    if (c.HeldUpByAFifo()) {
        EXPECT_EQ(events.size(), 1u) << run.lines.at(0);
    }
    const Json::Value& stop = events.back();
    EXPECT_EQ(stop["event"].asString(), "stop");
    EXPECT_EQ(stop["reason"].asString(), c.signal == SIGINT   ? "SIGINT"
                                         : c.signal == SIGHUP ? "SIGHUP"
                                                              : "SIGTERM");
    if (c.moment == SignalCase::kDuringRounds) {
        EXPECT_GE(stop["rounds"].asUInt(), 1u);
        // The round that the signal found ran to its end.
        EXPECT_EQ(events.at(events.size() - 2)["event"].asString(), "values");
    } else {
        EXPECT_EQ(stop["rounds"].asUInt(), c.rounds);
    }
    const std::string cache = ReadFileBytes(cache_);
    EXPECT_TRUE(IsWholeRecordOf17(cache));
    if (c.HeldUpByAFifo()) {
        EXPECT_EQ(cache, kept);
    }
    EXPECT_TRUE(TemporaryFiles(dir_.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    QzHost, StopSignal,
    ::testing::Values(
        SignalCase{"TermWhileAFifoHoldsUpTheStart", SIGTERM, SignalCase::kConfigurationFifo, 0},
        SignalCase{"IntBeforeTheFirstRound", SIGINT, SignalCase::kBeforeFirstRound, 0},
        SignalCase{"IntDuringRounds", SIGINT, SignalCase::kDuringRounds, 1},
        SignalCase{"TermDuringRounds", SIGTERM, SignalCase::kDuringRounds, 1},
        SignalCase{"HupWhileAFifoHoldsUpTheStart", SIGHUP, SignalCase::kConfigurationFifo, 0},
        SignalCase{"TermWhileAScenarioFifoHoldsUpTheStart", SIGTERM, SignalCase::kScenarioFifo, 0},
        SignalCase{"IntWhileALevelFifoHoldsUpTheStart", SIGINT, SignalCase::kLevelFileFifo, 0},
        SignalCase{"HupDuringRounds", SIGHUP, SignalCase::kDuringRounds, 1}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// A FIFO that its writer closes without writing holds an empty file: the
// reader that waited on it names it, as it names any empty file.
struct FifoCase {
    const char* name;
    std::vector<std::string> arguments;  // "FIFO": the FIFO's path; "DEVICES": the configuration
    std::string error;                   // after the line that qz-host waits
};

void PrintTo(const FifoCase& c, std::ostream* out) { *out << c.name; }

class UnwrittenFifo : public QzHostField, public ::testing::WithParamInterface<FifoCase> {};

TEST_P(UnwrittenFifo, IsAnEmptyFileNamedByItsReader) {
    const FifoCase& c = GetParam();
    const std::string fifo = dir_.Path() + "/input.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    auto in_place = [&fifo](std::string text) {
        const std::size_t at = text.find("FIFO");
        return at == std::string::npos ? text : text.replace(at, 4, fifo);
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        arguments.push_back(argument == "DEVICES" ? devices_ : in_place(argument));
    }
    arguments.insert(arguments.end(), {"--rounds", "1", "--period", "0"});
    qz::test::HostStart start;
    start.errors_on_pipe = true;
    HostProcess host(arguments, start);
    const std::string waiting = "qz-host: waiting for " + fifo + ", a FIFO, to be written";
    std::string line;
    ASSERT_TRUE(host.ReadErrorLine(line));
    ASSERT_EQ(line, waiting);
    // qz-host has the FIFO open: a writer comes and goes.
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0) << std::strerror(errno);
    close(writer);
    const HostRun run = host.Finish();
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors, waiting + "\n" + in_place(c.error) + "\n");
    EXPECT_TRUE(run.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    QzHost, UnwrittenFifo,
    ::testing::Values(
        FifoCase{"Configuration",
                 {"FIFO"},
                 "qz-host: FIFO: the file is empty; a configuration is a JSON list of devices"},
        FifoCase{"Scenario",
                 {"DEVICES", "--scenario", "FIFO"},
                 "qz-host: FIFO: the scenario names no round"},
        FifoCase{"LevelFile",
                 {"DEVICES", "--di", "1=@FIFO"},
                 "qz-host: --di 1=@FIFO: the file holds no level"}),
    [](const ::testing::TestParamInfo<FifoCase>& info) { return info.param.name; });

// A cache that this device cannot have written, or that qz-host may not
// read, is not handed to it.
struct CacheCase {
    const char* name;
    std::string contents;
    const char* status;  // of the cache event
    const char* message;
    bool unreadable = false;  // its mode lets nobody read it
};

void PrintTo(const CacheCase& c, std::ostream* out) { *out << c.name; }

class RefusedCache : public QzHostField, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(RefusedCache, IsNamedAndTheRunStartsWithoutIt) {
    const CacheCase& c = GetParam();
    File("record.cache", c.contents);
    qz::test::HostStart start;
    start.file_modes_apply = true;
    if (c.unreadable) {
        if (!qz::test::FileModesCanApply()) GTEST_SKIP() << "run as root, and without setpriv(1)";
        ASSERT_EQ(chmod(cache_.c_str(), 0), 0) << std::strerror(errno);
    }
    const HostRun run = RunHost({devices_, "--json", "--quiet-plugin", "--period", "0", "--rounds",
                                 "1", "--cache", cache_, "--di", "1=0"},
                                start);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    // The new file keeps the old one's mode: the test may read it again.
    ASSERT_EQ(chmod(cache_.c_str(), 0600), 0) << std::strerror(errno);
    const std::vector<Json::Value> events = JsonEvents(run);
    const Json::Value cache = EventsOfKind(events, "cache").at(0);
    EXPECT_EQ(cache["status"].asString(), c.status);
    EXPECT_EQ(cache["message"].asString(), c.message);
    const std::vector<Json::Value> records = EventsOfKind(events, "record");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["round"].asUInt(), 1u);
    // The round's own record replaces the refused one.
    EXPECT_EQ(ReadFileBytes(cache_).substr(0, 7), std::string("\x11\0\0\0\0\1\1", 7));
}

INSTANTIATE_TEST_SUITE_P(
    QzHost, RefusedCache,
    ::testing::Values(
        CacheCase{"ForeignDataId", Record(18, 0, 1, 1, std::time(nullptr)), "foreign",
                  "it holds the record of data id 18, not of this device; starting without it"},
        CacheCase{"StatusByteBeyondOne", Record(17, 1, 7, 1, std::time(nullptr)), "foreign",
                  "value2 is 7, not a status (0 or 1); starting without it"},
        // The first byte beyond a status, on the last input.
        CacheCase{"StatusByteTwo", Record(17, 1, 1, 2, std::time(nullptr)), "foreign",
                  "value3 is 2, not a status (0 or 1); starting without it"},
        CacheCase{"RandomBytes",
                  std::string("\x9c\x03\xff\x41\xfe\x80\x02\x11\x07\x0c\x15\x0d\x1e\x2f", 14),
                  "foreign",
                  "it holds the record of data id 1107231644, not of this device; starting "
                  "without it"},
        CacheCase{"Unreadable", Record(17, 0, 1, 1, std::time(nullptr)), "unreadable",
                  "cannot read it (Permission denied); starting without it", true}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

// A device that throws what the contract does not let it throw ends the run
// as a failed round does: status 1, one line with its data id and the call,
// and the stop event that says so.
struct BreachCase {
    const char* name;
    const char* throws;  // the device's setting: which call throws
    bool cached;         // the run starts with a cached record
    std::string error;
};

void PrintTo(const BreachCase& c, std::ostream* out) { *out << c.name; }

class ContractBreach : public QzHostField, public ::testing::WithParamInterface<BreachCase> {};

TEST_P(ContractBreach, EndsTheRunAsAFailedRound) {
    const BreachCase& c = GetParam();
    const std::string config =
        File("throwing.json",
             std::string(R"([{"dataId": 17, "settings": {"throws": ")") + c.throws + R"("}}])");
    std::vector<std::string> arguments = {config,     "--plugin", QZ_THROWING_PLUGIN, "--json",
                                          "--rounds", "2",        "--period",         "0"};
    if (c.cached) {
        File("record.cache", Record(17, 0, 1, 1, std::time(nullptr)));
        arguments.insert(arguments.end(), {"--cache", cache_});
    }
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exit_code, 1) << "signal " << run.signal;
    EXPECT_EQ(run.errors, "qz-host: " + c.error + "\n");
    const std::vector<Json::Value> events = JsonEvents(run);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"].asString(), "stop");
    EXPECT_EQ(events.back()["reason"].asString(), "failed");
    EXPECT_EQ(events.back()["error"].asString(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    QzHost, ContractBreach,
    ::testing::Values(
        BreachCase{"ValueQueryThrowsAnotherException", "Get_Value", false,
                   "device 17: Get_Value(value1) after round 1 failed: no value1 today"},
        BreachCase{"LoadFromCacheThrowsNoStdException", "LoadFromCache", true,
                   "device 17: loading the cached record failed: an exception that is not a "
                   "std::exception"}),
    [](const ::testing::TestParamInfo<BreachCase>& info) { return info.param.name; });

// An old record is taken, with a note of its age.
TEST_F(QzHostField, StaleCacheIsTakenWithANote) {
    File("record.cache", Record(17, 0, 1, 1, std::time(nullptr) - 7200));
    const HostRun run = RunHost({devices_, "--json", "--quiet-plugin", "--period", "0", "--rounds",
                                 "1", "--cache", cache_, "--cache-max-age", "3600"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const std::vector<Json::Value> events = JsonEvents(run);
    EXPECT_EQ(EventsOfKind(events, "cache").at(0)["status"].asString(), "loaded");
    bool noted = false;
    for (const Json::Value& note : EventsOfKind(events, "note")) {
        noted = noted || note["message"].asString() ==
                             "cache " + cache_ +
                                 ": its record is older than 3600 s (--cache-max-age); taking it "
                                 "all the same";
    }
    EXPECT_TRUE(noted);
    // A limit beyond its age takes it without a word.
    const HostRun patient =
        RunHost({devices_, "--json", "--quiet-plugin", "--period", "0", "--rounds", "1", "--cache",
                 cache_, "--cache-max-age", "86400", "--di", "1=1", "--di", "2=1", "--di", "3=1"});
    ASSERT_EQ(patient.exit_code, 0) << patient.errors;
    EXPECT_TRUE(EventsOfKind(JsonEvents(patient), "note").empty());
}

// A FIFO or a folder as the cache neither holds up the start nor is
// replaced.
TEST_F(QzHostField, CacheThatIsAFifoOrAFolderIsNotUsed) {
    struct Case {
        const char* name;
        std::string reason;
    };
    for (const Case& c :
         {Case{"fifo", "it is not a regular file"}, Case{"folder", "it is a folder"}}) {
        SCOPED_TRACE(c.name);
        const bool fifo = c.name == std::string("fifo");
        const std::string path = dir_.Path() + "/" + c.name + ".cache";
        ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0)
            << std::strerror(errno);
        const HostRun run = RunHost({devices_, "--json", "--quiet-plugin", "--period", "0",
                                     "--rounds", "2", "--cache", path});
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const Json::Value cache = EventsOfKind(JsonEvents(run), "cache").at(0);
        EXPECT_EQ(cache["status"].asString(), "not a file");
        EXPECT_EQ(cache["message"].asString(), c.reason + "; running without a cache");
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
        if (!fifo) {
            EXPECT_TRUE(std::filesystem::is_empty(path));
        }
    }
}

// A cache that is a link stays a link; the record goes to its target.
TEST_F(QzHostField, SymlinkedCacheUpdatesItsTarget) {
    dir_.MakeDir("store");
    const std::string target = dir_.Path() + "/store/17.cache";
    File("store/17.cache", Record(17, 0, 0, 0, std::time(nullptr)));
    ASSERT_EQ(symlink("store/17.cache", cache_.c_str()), 0) << std::strerror(errno);
    const HostRun run =
        RunHost({devices_, "--json", "--quiet-plugin", "--period", "0", "--rounds", "1", "--cache",
                 cache_, "--di", "1=1", "--di", "2=0", "--di", "3=1"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(EventsOfKind(JsonEvents(run), "cache").at(0)["status"].asString(), "loaded");
    EXPECT_TRUE(std::filesystem::is_symlink(cache_));
    EXPECT_EQ(ReadFileBytes(target).substr(0, 7), std::string("\x11\0\0\0\1\0\1", 7));
    EXPECT_TRUE(TemporaryFiles(dir_.Path() + "/store").empty());
}

// Killed at any moment, qz-host leaves a whole cache and at most one
// temporary file, which the next start removes.
TEST_F(QzHostField, RepeatedKillsLeaveAtMostOneTemporaryFile) {
    File("record.cache", Record(17, 1, 1, 1, std::time(nullptr)));
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE(kill);
        HostProcess host({devices_, "--json", "--quiet-plugin", "--period", "0", "--cache", cache_,
                          "--di", "1=" + std::to_string(kill % 2)});
        // Killed after a varying number of rounds, each of which writes it.
        for (int round = 0; round <= kill % 5; ++round) ASSERT_TRUE(host.ReadUntilEvent("round"));
        host.Signal(SIGKILL);
        host.Finish();
        EXPECT_LE(TemporaryFiles(dir_.Path()).size(), 1u);
        EXPECT_TRUE(IsWholeRecordOf17(ReadFileBytes(cache_)));
    }
    ASSERT_EQ(
        RunHost({devices_, "--quiet-plugin", "--rounds", "1", "--period", "0", "--cache", cache_})
            .exit_code,
        0);
    EXPECT_TRUE(TemporaryFiles(dir_.Path()).empty());
}

// Output that cannot be written ends the run with a message and status 5:
// standard output full, and standard error full or closed when qz-host has
// something to write there (an error, or the plug-in's lines beside JSON).
TEST_F(QzHostField, OutputThatCannotBeWrittenEndsTheRun) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        std::vector<std::string> arguments = {"--example", "--period", "0"};
        if (json) arguments.push_back("--json");
        HostProcess host(arguments, false, "/dev/full");
        const HostRun run = host.Finish();
        EXPECT_EQ(run.exit_code, 5);
        EXPECT_EQ(FirstLine(run.errors),
                  "qz-host: cannot write to standard output: No space left on device");
    }
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"plugin_lines_beside_json", {devices_, "--json", "--rounds", "1", "--period", "0"}},
        {"error_of_a_run", {devices_, "--rounds", "x"}},
        {"error_of_check", {"check", dir_.Path() + "/none.json"}},
    };
    for (const Case& c : cases) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closed ? " closed" : " full"));
            qz::test::HostStart start;
            start.output_path = "/dev/null";
            start.errors_closed = closed;
            if (!closed) start.errors_path = "/dev/full";
            HostProcess host(c.arguments, start);
            EXPECT_EQ(host.Finish().exit_code, 5);
        }
    }
}

// The sanitizers' run-time reads /proc itself and cannot run without it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Without /proc, the default plug-in is found from the path qz-host was
// started by; started by a bare name, the message says what was tried.
TEST_F(QzHostField, PluginFoundWithoutProcOrWhatWasTriedIsNamed) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers need /proc";
    if (geteuid() != 0 || std::string(QZ_HOST_LAUNCHER).size() != 0 ||
        system("unshare -m true 2>/dev/null") != 0) {
        GTEST_SKIP() << "needs root, a native build and unshare(1) for a mount namespace";
    }
    const std::string executable = QZ_HOST_EXECUTABLE;
    struct Case {
        const char* name;
        const char* start;  // how the shell starts qz-host
        int status;
        std::string second_line;  // of standard output, or the first of standard error
    };
    const Case cases[] = {
        {"by_path", "exec \"$0\" --version", 0, std::string("plug-in ") + QZ_PLUGIN_PATH + ": "},
        {"by_name", "PATH=\"${0%/*}\" exec qz-host --version", 3,
         "qz-host: cannot find the folder of qz-host, where its plug-in is: tried /proc/self/exe "
         "(No such file or directory) and the command name \"qz-host\", which names no folder; "
         "give --plugin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 77: /proc is still there (a root without it mounted, or where it
        // cannot be unmounted); the case cannot be made.
        const std::string script =
            std::string("umount -l /proc 2>/dev/null; [ -e /proc/self/exe ] && exit 77; ") +
            c.start;
        const std::string errors = dir_.Path() + "/errors-" + c.name;
        const std::string command = "unshare -m sh -c '" + script + "' " + executable + " 2>" +
                                    errors + " >" + dir_.Path() + "/output";
        const int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "/proc could not be unmounted";
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string output = ReadFileBytes(dir_.Path() + "/output");
        if (c.status == 0) {
            const std::string second = output.substr(output.find('\n') + 1);
            EXPECT_EQ(second.rfind(c.second_line, 0), 0u) << output;
        } else {
            EXPECT_EQ(ReadFileBytes(errors), c.second_line + "\n");
        }
    }
}

// Every bad argument, configuration or input file: status 2 (a plug-in that
// cannot be loaded: 3) and one clear line, met as any user meets it (file
// modes hold also for a test run as root). A file that vanished is a link
// whose target was removed.
struct BadInput {
    const char* name;
    std::vector<std::string> arguments;  // "DIR/" is the test's directory
    std::string first_line;              // of standard error; "DIR/" as above
    int status = 2;
    bool in_removed_folder = false;  // started in a folder that was removed before
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

class BadInputs : public QzHostField, public ::testing::WithParamInterface<BadInput> {
protected:
    std::string InDir(std::string text) const {
        for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;) {
            text.replace(at, 4, dir_.Path() + "/");
        }
        return text;
    }
};

TEST_P(BadInputs, EndWithTheirStatusAndOneLine) {
    const BadInput& c = GetParam();
    File("nested.json", std::string(100000, '[') + std::string(100000, ']'));
    dir_.MakeDir("folder");
    ASSERT_EQ(mkfifo((dir_.Path() + "/plugin.fifo").c_str(), 0600), 0) << std::strerror(errno);
    const std::string unreadable = File("unreadable.txt", "1: 1=0\n");
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0) << std::strerror(errno);
    File("removed.txt", "1: 1=0\n");
    ASSERT_EQ(symlink("removed.txt", (dir_.Path() + "/vanished.txt").c_str()), 0);
    dir_.Remove("removed.txt");
    // The fifth line is the first that breaks the scenario.
    File("blank_lines.txt", "2: 1=0\n\n   \n# mains returns\n1: 1=1\n");
    const std::string cached = File("twice.cache", Record(17, 0, 1, 1, std::time(nullptr)));
    ASSERT_EQ(link(cached.c_str(), (dir_.Path() + "/twice-also.cache").c_str()), 0);
    // Each link relative to its own folder: links/ holds the first, hop/
    // the second, whose target would lie in hop/gone/.
    dir_.MakeDir("links");
    dir_.MakeDir("hop");
    ASSERT_EQ(symlink("links/first.cache", (dir_.Path() + "/chain.cache").c_str()), 0);
    ASSERT_EQ(symlink("../hop/second.cache", (dir_.Path() + "/links/first.cache").c_str()), 0);
    ASSERT_EQ(symlink("gone/17.cache", (dir_.Path() + "/hop/second.cache").c_str()), 0);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(InDir(argument));
    if (c.first_line.find("Permission denied") != std::string::npos &&
        !qz::test::FileModesCanApply()) {
        GTEST_SKIP() << "run as root, and without setpriv(1) to meet file modes";
    }
    qz::test::HostStart start;
    start.file_modes_apply = true;
    if (c.in_removed_folder) {
        dir_.MakeDir("removed");
        ASSERT_EQ(chdir((dir_.Path() + "/removed").c_str()), 0) << std::strerror(errno);
        dir_.Remove("removed");
    }
    const HostRun run = RunHost(arguments, start);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0) << std::strerror(errno);
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(FirstLine(run.errors), InDir(c.first_line));
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_TRUE(run.lines.empty());
}

const char kUsage[] = " (qz-host --help shows the usage)";

INSTANTIATE_TEST_SUITE_P(
    QzHost, BadInputs,
    ::testing::Values(
        BadInput{"EmptyConfiguration",
                 {""},
                 std::string("qz-host: the configuration's file name is empty") + kUsage},
        BadInput{"EmptyCache",
                 {"DIR/devices.json", "--cache", ""},
                 std::string("qz-host: --cache needs a file name, not an empty text") + kUsage},
        BadInput{"EmptyWorkdir",
                 {"DIR/devices.json", "--workdir="},
                 std::string("qz-host: --workdir needs a file name, not an empty text") + kUsage},
        BadInput{"EmptyPlugin",
                 {"check", "DIR/devices.json", "--plugin", ""},
                 std::string("qz-host: --plugin needs a file name, not an empty text") + kUsage},
        BadInput{"DeeplyNestedConfiguration",
                 {"DIR/nested.json"},
                 "qz-host: DIR/nested.json:1:1001: lists and objects nested deeper than 1000 "
                 "levels"},
        BadInput{"LevelFileThatIsAFolder",
                 {"DIR/devices.json", "--di", "1=@DIR/folder"},
                 "qz-host: --di 1=@DIR/folder: it is a folder"},
        BadInput{"ConfigurationThatIsAFolder",
                 {"DIR/folder"},
                 "qz-host: DIR/folder is a folder, not a configuration file"},
        BadInput{"UnreadableConfiguration",
                 {"DIR/unreadable.txt"},
                 "qz-host: cannot read DIR/unreadable.txt: Permission denied"},
        BadInput{"ConfigurationThatVanished",
                 {"DIR/vanished.txt"},
                 "qz-host: cannot read DIR/vanished.txt: No such file or directory"},
        BadInput{"ScenarioThatIsAFolder",
                 {"DIR/devices.json", "--scenario", "DIR/folder"},
                 "qz-host: cannot read the scenario DIR/folder: it is a folder"},
        BadInput{"UnreadableScenario",
                 {"DIR/devices.json", "--scenario", "DIR/unreadable.txt"},
                 "qz-host: cannot read the scenario DIR/unreadable.txt: Permission denied"},
        BadInput{"ScenarioThatVanished",
                 {"DIR/devices.json", "--scenario", "DIR/vanished.txt"},
                 "qz-host: cannot read the scenario DIR/vanished.txt: No such file or directory"},
        // Blank and comment lines are lines of the file too.
        BadInput{"ScenarioErrorAfterBlankLines",
                 {"DIR/devices.json", "--scenario", "DIR/blank_lines.txt"},
                 "qz-host: DIR/blank_lines.txt:5:1: rounds must rise from line to line"},
        BadInput{"UnreadableLevelFile",
                 {"DIR/devices.json", "--di", "1=@DIR/unreadable.txt"},
                 "qz-host: --di 1=@DIR/unreadable.txt: cannot read it: Permission denied"},
        BadInput{"LevelFileThatVanished",
                 {"DIR/devices.json", "--di", "1=@DIR/vanished.txt"},
                 "qz-host: --di 1=@DIR/vanished.txt: cannot read it: No such file or directory"},
        // The first write would part the two names: the other would keep the
        // old record.
        BadInput{"CacheWithTwoNames",
                 {"DIR/devices.json", "--cache", "DIR/twice.cache"},
                 "qz-host: cache DIR/twice.cache has 2 names; a record replaces the file under "
                 "this name only, and the other hard links would keep the old record: remove "
                 "them, or make them symbolic links"},
        BadInput{"CacheThroughTwoRelativeLinksInTwoFolders",
                 {"DIR/devices.json", "--cache", "DIR/chain.cache"},
                 "qz-host: cache DIR/chain.cache (a link to DIR/hop/gone/17.cache): the folder "
                 "DIR/hop/gone does not exist"},
        BadInput{"StartedInARemovedFolder",
                 {"DIR/devices.json", "--rounds", "1", "--period", "0"},
                 "qz-host: cannot get the working directory: No such file or directory",
                 2,
                 true},
        BadInput{"RelativeNameInARemovedFolder",
                 {"devices.json", "--rounds", "1"},
                 "qz-host: devices.json: cannot make it absolute: the working directory cannot "
                 "be named (No such file or directory)",
                 2,
                 true},
        BadInput{"CheckOfAFolder",
                 {"check", "DIR/folder"},
                 "qz-host: DIR/folder is a folder, not a configuration file"},
        BadInput{"UnknownFault",
                 {"DIR/devices.json", "--fault", "Bogus"},
                 std::string("qz-host: --fault: the host has no operation \"Bogus\"; it has "
                             "get_ttime, Init, InitV, Reset, InitSetting, SendSP, SendDelayData, "
                             "SendDoData, ReadDi, ReadAi, Get_SP_Value, CheckThreshold, "
                             "CheckThresholdBool, CheckAOReport, DoBatchCheckThreshold and "
                             "SaveDeviceHistory") +
                     kUsage},
        BadInput{"DiDefaultBeyondALevel",
                 {"DIR/devices.json", "--di-default", "256"},
                 std::string("qz-host: --di-default 256 is too large") + kUsage},
        BadInput{"HelpWithArguments",
                 {"help", "run"},
                 std::string("qz-host: help takes no arguments") + kUsage},
        BadInput{"PluginThatIsAFifo",
                 {"DIR/devices.json", "--plugin", "DIR/plugin.fifo"},
                 "qz-host: cannot load the plug-in: DIR/plugin.fifo is not a regular file",
                 3},
        BadInput{"StepWithConfigurationOnStandardInput",
                 {"-", "--step"},
                 std::string("qz-host: --step reads standard input, so the configuration "
                             "cannot come from it") +
                     kUsage}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// What users type out of habit works.
TEST_F(QzHostField, ConveniencesWork) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"version"}, {"-V"}, {"--version"}}) {
        const HostRun run = RunHost(arguments);
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines[0].rfind("qz-host ", 0), 0u) << run.lines[0];
    }
    // --plugin before or after --version: the plug-in named is the one shown.
    const std::string other = dir_.Path() + "/other.so";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version", "--plugin", other},
          {"--plugin", other, "--version"},
          {"version", "--plugin", other}}) {
        const HostRun run = RunHost(arguments);
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[1].rfind("plug-in " + other + ": ", 0), 0u) << run.lines[1];
    }
    EXPECT_EQ(FirstLine(RunHost({"--version", "--rounds", "1"}).errors),
              std::string("qz-host: --version takes no other option than --plugin") + kUsage);
    const HostRun help = RunHost({"help"});
    EXPECT_EQ(help.exit_code, 0);
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[0].rfind("usage: qz-host", 0), 0u);

    // A configuration named like an option, after "--"; one with a
    // byte-order mark; one on standard input.
    const std::string dashed = File("-devices.json", std::string("\xEF\xBB\xBF") + kDevice17Config);
    const HostRun after_dashes =
        RunHost({"--quiet-plugin", "--rounds", "1", "--period", "0", "--", "-devices.json"});
    EXPECT_EQ(after_dashes.exit_code, 0) << after_dashes.errors;
    HostProcess piped({"--json", "--quiet-plugin", "--rounds", "1", "--period", "0", "-"}, true);
    piped.WriteInput(kDevice17Config);
    const HostRun from_input = piped.Finish();
    EXPECT_EQ(from_input.exit_code, 0) << from_input.errors;
    EXPECT_EQ(EventsOfKind(JsonEvents(from_input), "init").size(), 1u);
}

// Channels that nothing sets read --di-default (1 unless given), with one
// note per channel; JSON strings stay UTF-8 whatever bytes they carry.
TEST_F(QzHostField, UnsetChannelsReadTheDefaultWithANote) {
    struct Case {
        std::vector<std::string> extra;
        int level;
    };
    for (const Case& c : {Case{{}, 1}, Case{{"--di-default", "0"}, 0}}) {
        std::vector<std::string> arguments = {
            devices_, "--json", "--quiet-plugin", "--rounds", "2", "--period", "0", "--di", "2=1"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const HostRun run = RunHost(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const std::vector<Json::Value> events = JsonEvents(run);
        std::vector<std::string> notes;
        for (const Json::Value& note : EventsOfKind(events, "note")) {
            notes.push_back(note["message"].asString());
        }
        const std::string level = std::to_string(c.level);
        EXPECT_EQ(
            notes,
            (std::vector<std::string>{
                "DI 1 is read while nothing sets it; it reads " + level + " (--di-default)",
                "DI 3 is read while nothing sets it; it reads " + level + " (--di-default)"}));
        const Json::Value values = EventsOfKind(events, "values").back()["values"];
        EXPECT_EQ(values["value1"].asInt(), c.level);
        EXPECT_EQ(values["value2"].asInt(), 1);
        EXPECT_EQ(values["value3"].asInt(), c.level);
    }
}

// Readable output: the cache line before the lines its record causes, the
// record once per round (its history only with --calls), times with their
// zone offset.
TEST_F(QzHostField, ReadableOutputShowsEachFactOnceAndInOrder) {
    for (const bool calls : {false, true}) {
        SCOPED_TRACE(calls);
        File("record.cache", Record(17, 0, 1, 1, std::time(nullptr)));
        std::vector<std::string> arguments = {
            devices_, "--quiet-plugin", "--rounds", "1", "--period", "0", "--cache", cache_};
        if (calls) arguments.push_back("--calls");
        const HostRun run = RunHost(arguments);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        std::vector<std::string> lines;  // without the calls
        for (const std::string& line : run.lines) {
            if (line.find(" call ") == std::string::npos) lines.push_back(line);
        }
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[2].rfind("device 17: cache " + cache_ + ": the device took", 0), 0u)
            << lines[2];
        EXPECT_EQ(lines[3].rfind("17 published  data id 17  value1 0  value2 1  value3 1  at ", 0),
                  0u)
            << lines[3];
        // YYYY-MM-DDThh:mm:ss+hh:mm
        const std::string time = lines[3].substr(lines[3].rfind(' ') + 1);
        EXPECT_EQ(time.size(), 25u) << time;
        EXPECT_EQ(time[10], 'T') << time;
        EXPECT_TRUE(time[19] == '+' || time[19] == '-') << time;
        std::size_t histories = 0;
        for (const std::string& line : lines) {
            histories += line.rfind("17 history ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(histories, calls ? 2u : 0u);  // round 0 and round 1
    }
}

// A name that is not UTF-8 reaches JSON Lines as escapes of its bytes.
TEST_F(QzHostField, JsonStringsAreUtf8WhateverBytesTheyCarry) {
    const std::string folder = "caf\xe9-\xe6\x97\xa5";  // a Latin-1 byte, then UTF-8
    dir_.MakeDir(folder);
    const HostRun run = RunHost({devices_, "--json", "--quiet-plugin", "--rounds", "1", "--period",
                                 "0", "--workdir", dir_.Path() + "/" + folder});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(run.lines[0].find("caf\\u00e9-\xe6\x97\xa5\""), std::string::npos) << run.lines[0];
    EXPECT_EQ(JsonEvents(run).at(0)["workdir"].asString(), dir_.Path() + "/caf\u00e9-\xe6\x97\xa5");
}

}  // namespace
