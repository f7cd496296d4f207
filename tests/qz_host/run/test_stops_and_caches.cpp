// Stops and caches that a script can rely on: a stop request delivered more
// than once (to the process and to its group, as timeout(1) sends it) is one
// request, SIGHUP stops like SIGTERM; a cache is never taken from its owner:
// links are kept, one run at a time holds it, its mode and owner stay, and a
// stamp that is not a plausible time is noted.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/qz_host/cached_record.h"
#include "tests/qz_host/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::EventsOfKind;
using qz::test::HostProcess;
using qz::test::HostRun;
using qz::test::HostStart;
using qz::test::IsWholeRecordOf17;
using qz::test::JsonEvents;
using qz::test::ReadFileBytes;
using qz::test::Record;
using qz::test::RunHost;

class StopsAndCaches : public qz::test::HostFolderTest {
protected:
    std::vector<std::string> Run(std::vector<std::string> extra) const {
        std::vector<std::string> arguments = {devices_, "--json", "--quiet-plugin"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }
};

::testing::AssertionResult EndsWithStop(const HostRun& run, const std::string& reason) {
    if (run.exit_code != 0) {
        return ::testing::AssertionFailure()
               << "exit " << run.exit_code << " (signal " << run.signal << "): " << run.errors;
    }
    const std::vector<Json::Value> events = JsonEvents(run);
    if (events.empty() || events.back()["event"].asString() != "stop") {
        return ::testing::AssertionFailure() << "no stop event at the end";
    }
    if (EventsOfKind(events, "stop").size() != 1) {
        return ::testing::AssertionFailure() << "more than one stop event";
    }
    if (events.back()["reason"].asString() != reason) {
        return ::testing::AssertionFailure() << "stopped by " << events.back()["reason"].asString();
    }
    return ::testing::AssertionSuccess();
}

// timeout(1) signals qz-host and then its process group: twice within a
// moment, often while a round runs. Each of 20 runs per signal, signalled
// so once it has said that it runs (its start event) or after a few rounds,
// ends with status 0 and its one stop event, and a run that published a
// record leaves its cache whole.
TEST_F(StopsAndCaches, SignalledToProcessAndGroupEveryRunStopsCleanly) {
    constexpr int kRuns = 20;
    constexpr int kAtOnce = 10;
    for (const auto& [signal, name] :
         {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        int clean = 0;
        for (int batch = 0; batch < kRuns; batch += kAtOnce) {
            std::vector<std::unique_ptr<HostProcess>> hosts;
            for (int i = batch; i < batch + kAtOnce; ++i) {
                HostStart start;
                start.own_process_group = true;
                const std::string cache = cache_ + "." + std::to_string(i);
                hosts.push_back(
                    std::make_unique<HostProcess>(Run({"--period", "0", "--cache", cache}), start));
            }
            for (int i = batch; i < batch + kAtOnce; ++i) {
                HostProcess& host = *hosts[static_cast<std::size_t>(i - batch)];
                ASSERT_TRUE(host.ReadUntilEvent("start")) << "run " << i;
                // Signalled at start, in set-up, or while rounds run.
                for (int round = 0; round < i % 4; ++round) {
                    ASSERT_TRUE(host.ReadUntilEvent("round")) << "run " << i;
                }
                host.Signal(signal);
                host.SignalGroup(signal);
            }
            for (int i = batch; i < batch + kAtOnce; ++i) {
                const HostRun run = hosts[static_cast<std::size_t>(i - batch)]->Finish();
                const bool stopped = EndsWithStop(run, name);
                EXPECT_TRUE(EndsWithStop(run, name)) << "run " << i;
                const std::string cached = ReadFileBytes(cache_ + "." + std::to_string(i));
                if (!cached.empty() || !EventsOfKind(JsonEvents(run), "record").empty()) {
                    EXPECT_TRUE(IsWholeRecordOf17(cached)) << "run " << i;
                }
                clean += stopped ? 1 : 0;
            }
        }
        EXPECT_EQ(clean, kRuns);
    }
}

// Three signals in a burst, of any stop kind, are the one request of the first.
TEST_F(StopsAndCaches, SignalsInABurstAreOneRequest) {
    HostProcess host(Run({"--period", "0"}));
    ASSERT_TRUE(host.ReadUntilEvent("values"));
    host.Signal(SIGHUP);
    host.Signal(SIGTERM);
    host.Signal(SIGINT);
    EXPECT_TRUE(EndsWithStop(host.Finish(), "SIGHUP"));
}

// `check` stopped while it waits for its configuration ends with its error
// status, as its usage says.
TEST_F(StopsAndCaches, CheckStoppedByASignalEndsWithItsErrorStatus) {
    const std::string fifo = dir_.Path() + "/devices.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    HostStart start;
    start.errors_on_pipe = true;
    HostProcess host({"check", fifo}, start);
    const std::string waiting = "qz-host: waiting for " + fifo + ", a FIFO, to be written";
    std::string line;
    ASSERT_TRUE(host.ReadErrorLine(line));
    ASSERT_EQ(line, waiting);
    host.Signal(SIGTERM);
    const HostRun run = host.Finish();
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors, waiting + "\nqz-host: stopped by SIGTERM\n");
}

// A link to a cache that does not exist yet stays a link, and its target
// gets the record; a target in a folder that does not exist stops the run
// at start with the folder named.
TEST_F(StopsAndCaches, DanglingLinkIsFollowedAndKept) {
    dir_.MakeDir("store");
    ASSERT_EQ(symlink("store/17.cache", cache_.c_str()), 0);
    const HostRun run = RunHost(Run({"--period", "0", "--rounds", "1", "--cache", cache_}));
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(EventsOfKind(JsonEvents(run), "cache").at(0)["status"].asString(), "missing");
    EXPECT_TRUE(std::filesystem::is_symlink(cache_));
    EXPECT_TRUE(IsWholeRecordOf17(ReadFileBytes(dir_.Path() + "/store/17.cache")));
    EXPECT_EQ(std::filesystem::directory_iterator(dir_.Path() + "/store")->path().filename(),
              "17.cache");

    const std::string unmounted = dir_.Path() + "/unmounted.cache";
    ASSERT_EQ(symlink("/mnt/qz-none/17.cache", unmounted.c_str()), 0);
    const HostRun refused = RunHost(Run({"--period", "0", "--rounds", "1", "--cache", unmounted}));
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.errors, "qz-host: cache " + unmounted +
                                  " (a link to /mnt/qz-none/17.cache): the folder /mnt/qz-none "
                                  "does not exist\n");
    EXPECT_TRUE(refused.lines.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(unmounted));
}

// A second run on a cache, by its name or through a link, stops at start
// naming the first; the first goes on and ends as usual.
TEST_F(StopsAndCaches, SecondRunOnACacheIsRefusedAndTheFirstGoesOn) {
    const std::string link = dir_.Path() + "/link.cache";
    ASSERT_EQ(symlink("record.cache", link.c_str()), 0);
    HostProcess first(Run({"--period", "0.05", "--cache", cache_}));
    ASSERT_TRUE(first.ReadUntilEvent("values"));
    for (const std::string& path : {cache_, link}) {
        SCOPED_TRACE(path);
        const HostRun second = RunHost(Run({"--period", "0", "--rounds", "1", "--cache", path}));
        EXPECT_EQ(second.exit_code, 2);
        EXPECT_EQ(second.errors, "qz-host: cache " + path + " is in use by process " +
                                     std::to_string(first.pid()) + "\n");
        EXPECT_TRUE(second.lines.empty());
    }
    ASSERT_TRUE(first.ReadUntilEvent("values"));  // still running rounds
    first.Signal(SIGTERM);
    EXPECT_TRUE(EndsWithStop(first.Finish(), "SIGTERM"));
    EXPECT_TRUE(IsWholeRecordOf17(ReadFileBytes(cache_)));
    EXPECT_FALSE(std::filesystem::exists(cache_ + ".lock"));
    // Free again once the first has ended.
    EXPECT_EQ(RunHost(Run({"--period", "0", "--rounds", "1", "--cache", cache_})).exit_code, 0);
}

// A cache whose folder vanishes while the run goes on cannot be written:
// the round that would write it ends the run with status 1, the cache's
// name and the system's reason, and the stop event tells why.
TEST_F(StopsAndCaches, CacheWhoseFolderVanishesEndsTheRun) {
    dir_.MakeDir("store");
    const std::string cache = dir_.Path() + "/store/17.cache";
    HostStart start;
    start.feed_input = true;
    HostProcess host(Run({"--step", "--cache", cache}), start);
    host.WriteInput("\n");
    ASSERT_TRUE(host.ReadUntilEvent("values"));
    EXPECT_TRUE(IsWholeRecordOf17(ReadFileBytes(cache)));
    dir_.Remove("store");
    host.WriteInput("\n");
    const HostRun run = host.Finish();
    EXPECT_EQ(run.exit_code, 1);
    const std::string error = "cannot write the cache " + cache +
                              ": creating its temporary file: No such file or directory";
    EXPECT_EQ(run.errors, "qz-host: " + error + "\n");
    const std::vector<Json::Value> events = JsonEvents(run);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["reason"].asString(), "failed");
    EXPECT_EQ(events.back()["error"].asString(), error);
    EXPECT_EQ(events.back()["rounds"].asUInt(), 1u);
}

// The record replaces the file, but the file keeps its mode and, where
// qz-host may set it, its owner; a first one is made with the umask.
TEST_F(StopsAndCaches, CacheKeepsItsModeAndOwnerAndANewOneFollowsTheUmask) {
    File("record.cache", Record(17, 1, 1, 1, std::time(nullptr)));
    ASSERT_EQ(chmod(cache_.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(cache_.c_str(), 1234, 2345), 0);
    }
    ASSERT_EQ(RunHost(Run({"--period", "0", "--rounds", "1", "--cache", cache_, "--di", "1=0"}))
                  .exit_code,
              0);
    struct stat kept {};
    ASSERT_EQ(stat(cache_.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(kept.st_uid, 1234u);
        EXPECT_EQ(kept.st_gid, 2345u);
    }
    EXPECT_EQ(ReadFileBytes(cache_).at(4), 0);  // the new record

    const std::string fresh = dir_.Path() + "/fresh.cache";
    const mode_t previous = umask(027);
    const HostRun run = RunHost(Run({"--period", "0", "--rounds", "1", "--cache", fresh}));
    umask(previous);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    struct stat made {};
    ASSERT_EQ(stat(fresh.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0640u);
}

// A record older than --cache-max-age, stamped in the future or with no
// valid time is taken, with a note saying which.
TEST_F(StopsAndCaches, ImplausibleStampsAreTakenWithANote) {
    const std::time_t now = std::time(nullptr);
    std::string month_13 = Record(17, 0, 1, 1, now);
    month_13[9] = 13;
    std::string zero = Record(17, 0, 1, 1, now);
    for (int i = 7; i < 14; ++i) zero[static_cast<std::size_t>(i)] = 0;
    struct Case {
        const char* name;
        std::string record;
        std::string note;  // after "cache FILE: its record "; empty: none
    };
    const Case cases[] = {
        {"fresh", Record(17, 0, 1, 1, now), ""},
        {"old", Record(17, 0, 1, 1, now - 7200),
         "is older than 3600 s (--cache-max-age); taking it all the same"},
        {"future", Record(17, 0, 1, 1, now + 86400), "lies in the future"},
        {"month_13", month_13,
         "is stamped " +
             std::to_string(1900 +
                            [&] {
                                std::tm local{};
                                localtime_r(&now, &local);
                                return local.tm_year;
                            }()) +
             "-13-"},
        {"all_zero", zero,
         "is stamped 0000-00-00 00:00:00, which is not a valid time; taking it all the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File("record.cache", c.record);
        const HostRun run = RunHost(Run({"--period", "0", "--rounds", "1", "--cache", cache_}));
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const std::vector<Json::Value> events = JsonEvents(run);
        EXPECT_EQ(EventsOfKind(events, "cache").at(0)["status"].asString(), "loaded");
        std::vector<std::string> notes;
        for (const Json::Value& note : EventsOfKind(events, "note")) {
            const std::string message = note["message"].asString();
            if (message.rfind("cache ", 0) == 0) notes.push_back(message);
        }
        if (c.note.empty()) {
            EXPECT_TRUE(notes.empty()) << notes.at(0);
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        const std::string prefix = "cache " + cache_ + ": its record ";
        EXPECT_EQ(notes[0].rfind(prefix, 0), 0u) << notes[0];
        EXPECT_NE(notes[0].find(c.note, prefix.size()), std::string::npos) << notes[0];
        EXPECT_EQ(notes[0].substr(notes[0].size() - 24), "; taking it all the same");
    }
}

}  // namespace
