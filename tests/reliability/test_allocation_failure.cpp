// Every allocation that creating, initialising and configuring a device
// makes fails in turn: each failure ends in an exception to the caller and
// leaves nothing allocated once the device is gone.

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/reliability/rules_device.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

namespace qz::test {
namespace {

struct Outcome {
    bool reached = false;  // the failing allocation was among those made
    bool threw = false;
    char what[160] = {};  // the exception's message, copied without allocating
};

// Creates a device of the loaded library, initialises it as the host does
// and configures it, failing allocation `fail_at` (0: none); the whole device
// is gone again on return. `live` is what stayed allocated.
Outcome Configure(const Json::Value& settings, long fail_at, long& live) {
    Outcome outcome;
    const Json::Value host_tables = RulesHostTables();
    AllocationCounter counter(fail_at);
    try {
        std::unique_ptr<VQTDIDevice> device = PluginLibrary::Get().CreateDevice();
        device->Init(std::weak_ptr<VQTController>(), kRulesDataId, host_tables);
        device->InitSetting(settings);
    } catch (const std::exception& error) {
        outcome.threw = true;
        std::strncpy(outcome.what, error.what(), sizeof outcome.what - 1);
    }
    outcome.reached = fail_at != 0 && counter.Count() >= fail_at;
    live = counter.Live();
    return outcome;
}

// Fails every allocation in turn; with `check`, expects nothing left behind
// by any of them. Returns the number of allocations of a full run.
long Sweep(const Json::Value& settings, bool check, std::vector<long>& swallowed) {
    long fail_at = 1;
    for (;; ++fail_at) {
        long live = 0;
        const Outcome outcome = Configure(settings, fail_at, live);
        if (!outcome.reached) break;
        if (!check) continue;
        EXPECT_EQ(live, 0) << "allocation " << fail_at << " failed (" << outcome.what << "), "
                           << live << " blocks left";
        if (!outcome.threw) swallowed.push_back(fail_at);
    }
    return fail_at - 1;
}

class AllocationFailure : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        qz::host::ResetRuntime();
        qz::host::SetRecording(false);
    }
    void TearDown() override { qz::host::ResetRuntime(); }

    TempWorkDir dir_;
    qz::streams::CoutDiscard discard_;
};

TEST_P(AllocationFailure, InInitSettingLeavesNothingBehind) {
    const RuleSetup setup = SetupOf(GetParam());
    WriteSetup(dir_, setup);
    const Json::Value settings = ParseJson(setup.settings);
    // A first sweep lets the libraries set up what they keep for good on first
    // use, on their error paths too (the C++ library does so when a read
    // fails); the second one counts.
    long live = 0;
    ASSERT_FALSE(Configure(settings, 0, live).threw);
    std::vector<long> swallowed;
    Sweep(settings, false, swallowed);
    const long allocations = Sweep(settings, true, swallowed);
    EXPECT_GT(allocations, 10) << "configuring a device allocates";
    EXPECT_TRUE(swallowed.empty()) << swallowed.size() << " of " << allocations
                                   << " failed allocations ended without an exception, the "
                                      "first at "
                                   << swallowed.front();
}

INSTANTIATE_TEST_SUITE_P(Modes, AllocationFailure, ::testing::Values(1, 3, 5),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

}  // namespace
}  // namespace qz::test
