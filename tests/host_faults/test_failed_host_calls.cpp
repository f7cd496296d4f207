// Host calls that fail, as qz-host shows them: a call that threw is marked
// in both output forms (and shown without --calls), its record is neither
// counted as published nor cached, a save that threw has no history event.
// And the lines of a round completed from the cache keep the plug-in's order.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/qz_host/cached_record.h"
#include "tests/qz_host/host_process.h"
#include "tests/support/work_dir.h"

namespace {

using qz::test::EventsOfKind;
using qz::test::HostRun;
using qz::test::JsonEvents;
using qz::test::ReadFileBytes;
using qz::test::RunHost;

class FailedHostCalls : public qz::test::HostFolderTest {
protected:
    // A level of DI 1 per round, so that each round's record differs.
    std::string scenario_ = File("scenario.txt", "1: 1=1 2=1 3=1\n2: 1=0\n3: 1=1\n4:\n");

    HostRun RunWithFault(const std::string& fault, bool json) const {
        std::vector<std::string> arguments = {
            devices_, "--quiet-plugin", "--period", "0",       "--cache",
            cache_,   "--scenario",     scenario_,  "--fault", fault};
        if (json) arguments.push_back("--json");
        return RunHost(arguments);
    }
};

// The third call of each fails, in round 3: that round ends the run.
struct FaultCase {
    const char* fault;
    const char* op;
    const char* args;       // as the readable line shows them
    std::size_t records;    // record events: rounds 1 and 2, and 3 unless SendSP threw
    std::size_t histories;  // history events: rounds 1 and 2
};

class FaultedCall : public FailedHostCalls, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultedCall, IsMarkedInJsonAndItsRecordIsNotTaken) {
    const FaultCase& c = GetParam();
    const HostRun run = RunWithFault(c.fault, true);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.errors,
              std::string("qz-host: device 17: round 3 failed: injected fault in ") + c.op + "\n");
    const std::vector<Json::Value> events = JsonEvents(run);
    const std::vector<Json::Value> calls = EventsOfKind(events, "call");
    ASSERT_EQ(calls.size(), 1u);  // without --calls, only the one that threw
    EXPECT_EQ(calls[0]["op"].asString(), c.op);
    EXPECT_EQ(calls[0]["round"].asUInt(), 3u);
    EXPECT_TRUE(calls[0]["fault"].asBool());
    EXPECT_EQ(EventsOfKind(events, "record").size(), c.records);
    EXPECT_EQ(EventsOfKind(events, "history").size(), c.histories);
    for (const Json::Value& history : EventsOfKind(events, "history")) {
        EXPECT_LT(history["round"].asUInt(), 3u);
    }
    EXPECT_EQ(events.back()["reason"].asString(), "failed");
    // The cache holds round 2's record (DI 1 at 0), the last one completed.
    EXPECT_EQ(ReadFileBytes(cache_).at(4), 0);

    // With --calls, the calls that went well carry no mark.
    const HostRun all = RunHost({devices_, "--quiet-plugin", "--period", "0", "--scenario",
                                 scenario_, "--fault", c.fault, "--json", "--calls"});
    std::size_t marked = 0;
    for (const Json::Value& call : EventsOfKind(JsonEvents(all), "call")) {
        if (call.isMember("fault")) {
            ++marked;
            EXPECT_EQ(call["op"].asString(), c.op);
        }
    }
    EXPECT_EQ(marked, 1u);
}

TEST_P(FaultedCall, IsMarkedInReadableOutput) {
    const FaultCase& c = GetParam();
    const HostRun run = RunWithFault(c.fault, false);
    EXPECT_EQ(run.exit_code, 1);
    std::vector<std::string> round_3;
    bool in_round_3 = false;
    for (const std::string& line : run.lines) {
        if (line.rfind("== round ", 0) == 0) in_round_3 = line.rfind("== round 3", 0) == 0;
        if (in_round_3) round_3.push_back(line);
    }
    ASSERT_GE(round_3.size(), 3u);
    const std::string marked = std::string("17 call ") + c.op + c.args + "  FAILED: it threw";
    std::size_t published = 0;
    bool shown = false;
    for (const std::string& line : round_3) {
        shown = shown || line == marked;
        published += line.rfind("17 published", 0) == 0 ? 1 : 0;
    }
    EXPECT_TRUE(shown) << marked;
    EXPECT_EQ(published, c.records - 2);
    EXPECT_EQ(round_3.back(), "qz-host: stopped after 2 rounds (failed)");
}

INSTANTIATE_TEST_SUITE_P(
    QzHost, FaultedCall,
    ::testing::Values(FaultCase{"SendSP:2", "SendSP", "(5174, 14, false)", 2, 2},
                      FaultCase{"SaveDeviceHistory:2", "SaveDeviceHistory", "(14)", 3, 2}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.op); });

// In the round that a cached record completes, the plug-in's line comes
// between the host calls it came between: after the alarm checks, before
// the batch check.
TEST_F(FailedHostCalls, CacheRoundKeepsThePluginsOrder) {
    File("record.cache", qz::test::Record(17, 0, 1, 1, std::time(nullptr)));
    const HostRun run = RunHost(
        {devices_, "--rounds", "1", "--period", "0", "--cache", cache_, "--calls", "--di", "1=1"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::vector<std::string> round_0;
    for (const std::string& line : run.lines) {
        if (line.rfind("== round 1", 0) == 0) break;
        round_0.push_back(line);
    }
    const auto at = [&](const std::string& start, bool last) {
        std::size_t found = round_0.size();
        for (std::size_t i = 0; i < round_0.size(); ++i) {
            if (round_0[i].rfind(start, 0) == 0) {
                found = i;
                if (!last) break;
            }
        }
        return found;
    };
    const std::size_t cache = at("device 17: cache ", false);
    const std::size_t checks = at("17 call CheckThresholdBool(", true);
    const std::size_t line = at("  [plugin] rvSize is 0", false);
    const std::size_t batch = at("17 call DoBatchCheckThreshold(", false);
    ASSERT_LT(batch, round_0.size());
    EXPECT_LT(cache, checks);
    EXPECT_LT(checks, line);
    EXPECT_LT(line, batch);
}

}  // namespace
