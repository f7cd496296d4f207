// Long runs: a million rounds each, with the heap measured. After the first
// rounds every round must give back all it takes, so a device polled for
// years on the controller holds the same memory as after its first minute.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/reliability/rules_device.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fake_clock.h"
#include "tests/support/hosted_device.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

namespace qz::test {
namespace {

// Rounds of a soak run, unless QZ_SOAK_ROUNDS says otherwise. The mode-5
// run makes 400 band checks a round, each a call into the stand-in host, so
// its default is shorter; docs/reliability.md gives the full-length command.
long SoakRounds(long default_rounds) {
    const char* rounds = std::getenv("QZ_SOAK_ROUNDS");
    return rounds != nullptr ? std::atol(rounds) : default_rounds;
}

// The heap is compared at the same point of the input's cycle, after a
// warm-up of whole cycles in which every table, queue and host entry a round
// touches has come to exist and every alarm has been raised and cleared.
struct HeapWatch {
    long cycle;
    long warm_up;
    long at_warm_up = -1;

    // Call after each round; `round` counts from 0.
    void After(long round, const AllocationCounter& counter) {
        if (round + 1 == warm_up) at_warm_up = counter.Live();
    }
    // Whole cycles, at least the warm-up and one more.
    long Rounds(long wanted) const { return std::max(wanted / cycle, warm_up / cycle + 1) * cycle; }
};

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        PluginLibrary::Get();  // loaded before anything is counted
        qz::host::ResetRuntime();
        SetFakeTime(1700000000);
    }
    void TearDown() override { qz::host::ResetRuntime(); }

    TempWorkDir dir_;
    qz::streams::CoutDiscard discard_;
};

// Operator mode 1 with analog rules loaded and the mains contact dropping
// out and back every thousand rounds; the clock moves a second a round.
TEST_F(Soak, PluginInMode1KeepsTheHeapFlat) {
    dir_.Write("ini/17.ini", "[AI]\nua=40F4F0101001,市电A相电压\n[ALARM]\nua_high=A1,upper\n");
    HostedDevice device(kRulesDataId);
    qz::host::SetRecording(false);
    HeapWatch watch{2000, 6000};
    const long rounds = watch.Rounds(SoakRounds(1000000));
    AllocationCounter counter;
    ASSERT_TRUE(device->InitSetting(ParseJson(R"({"appSetting": {"b_mode": 1, "di1_mode": 1}})")));
    for (long round = 0; round < rounds; ++round) {
        if (round % 1000 == 0) qz::host::SetDiLevel(1, static_cast<int>(round / 1000 % 2));
        AdvanceFakeTime(1);
        device->process(0, false);
        watch.After(round, counter);
    }
    EXPECT_EQ(counter.Live(), watch.at_warm_up)
        << "allocated blocks grew over " << rounds - watch.warm_up << " rounds";
    EXPECT_EQ(device->Get_Value(0, "value1"), 0.0f);  // at its alarm level in the last thousand
    EXPECT_EQ(device.Calls().size(), 0u) << "recording stayed off";
}

// Operator mode 5, 100 signals with all four bands, values that cycle
// through raising, holding and clearing every band.
TEST_F(Soak, RuleDriverInMode5KeepsTheHeapFlat) {
    std::string bands;
    for (int signal = 0; signal < 100; ++signal) {
        char entry[400];
        std::snprintf(entry, sizeof entry,
                      R"(%s"e%03d": {"ID": "0418%03d", "SignalName": "s%03d",
                      "UpValue": 250, "UpReconverValue": 240, "UpAlarmLevel": 2,
                      "Up2Value": 270, "Up2ReconverValue": 260, "Up2AlarmLevel": 1,
                      "LowValue": 180, "LowReconverValue": 190, "LowAlarmLevel": 2,
                      "Low2Value": 170, "Low2ReconverValue": 175, "Low2AlarmLevel": 1})",
                      signal == 0 ? "" : ",", signal, signal, signal);
        bands += entry;
    }
    const Json::Value settings =
        ParseJson(R"({"appSetting": {"b_mode": 5}, "thresholdSetting": {)" + bands + "}}");
    const double cycle[] = {200, 255, 265, 275, 245, 230, 185, 172, 165, 180, 195};
    std::vector<Json::Value> values;
    for (std::size_t step = 0; step < std::size(cycle); ++step) {
        Json::Value round(Json::objectValue);
        for (int signal = 0; signal < 100; ++signal) {
            char name[8];
            std::snprintf(name, sizeof name, "s%03d", signal);
            // Each signal is a few steps ahead of the previous one.
            round[name] = cycle[(step + static_cast<std::size_t>(signal)) % std::size(cycle)];
        }
        values.push_back(round);
    }

    RulesTestDevice device(kRulesDataId, RulesHostTables());
    qz::host::SetRecording(false);
    HeapWatch watch{static_cast<long>(values.size()), 110};
    const long rounds = watch.Rounds(SoakRounds(5000));
    AllocationCounter counter;
    ASSERT_TRUE(device.InitSetting(settings));
    long raised = 0;
    for (long round = 0; round < rounds; ++round) {
        device.Values() = values[static_cast<std::size_t>(round) % values.size()];
        device.process(0, false);
        watch.After(round, counter);
        if (round < watch.cycle) raised += device.BandState(Band::kLow2, "s000");
    }
    EXPECT_EQ(counter.Live(), watch.at_warm_up)
        << "allocated blocks grew over " << rounds - watch.warm_up << " rounds";
    EXPECT_GT(raised, 0) << "the cycle raises the deepest band";
    EXPECT_TRUE(qz::host::RuleValues(device).empty());
}

}  // namespace
}  // namespace qz::test
