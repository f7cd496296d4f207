// A host operation that throws in the middle of a round: the exception goes
// on to whoever started the round, the round stops there, and the device
// completes the next round as usual, rule lock included.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "drivers/qz_ac_pdu/qz_ac_pdu.h"
#include "tests/round/round_fixture.h"
#include "tests/support/allocation_counter.h"

namespace qz::test {
namespace {

// Reaches the device's rule lock, to show that it is free between rounds.
struct RuleLock : QZ_AC_PDU {
    static bool IsFree(VQTDIDevice& device) {
        std::mutex& lock = static_cast<QZ_AC_PDU&>(device).*(&RuleLock::rules_mutex_);
        if (!lock.try_lock()) return false;
        lock.unlock();
        return true;
    }
};

enum class Start { kProcess, kCache };

struct FaultCase {
    const char* name;
    const char* op;
    Start start;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase kFaultCases[] = {
    {"process_SendSP", "SendSP", Start::kProcess},
    {"process_Reset", "Reset", Start::kProcess},
    {"process_CheckThresholdBool", "CheckThresholdBool", Start::kProcess},
    {"process_DoBatchCheckThreshold", "DoBatchCheckThreshold", Start::kProcess},
    {"process_SaveDeviceHistory", "SaveDeviceHistory", Start::kProcess},
    {"cache_SendSP", "SendSP", Start::kCache},
    {"cache_Reset", "Reset", Start::kCache},
    {"cache_CheckThresholdBool", "CheckThresholdBool", Start::kCache},
    {"cache_DoBatchCheckThreshold", "DoBatchCheckThreshold", Start::kCache},
    {"cache_SaveDeviceHistory", "SaveDeviceHistory", Start::kCache},
};

class RoundFaults : public RoundTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RoundFaults, ReachTheCallerAndTheNextRoundCompletes) {
    const FaultCase& c = GetParam();
    ASSERT_TRUE(Configure());  // operator mode 1: every round takes the rule lock
    SetLevels(0, 1, 0);
    std::vector<std::string> ops = Mode1RoundOps();
    if (c.start == Start::kCache) ops.erase(ops.begin(), ops.begin() + 3);

    qz::host::FailNext(c.op);
    device_.Clear();
    try {
        if (c.start == Start::kProcess) {
            device_->process(0, false);
        } else {
            device_->LoadFromCache(RecordOf(kDataId, 1, 1, 1, StampOf(0)).data(), 14);
        }
        ADD_FAILURE() << "the fault did not reach the caller";
    } catch (const qz::host::HostFault& fault) {
        EXPECT_EQ(std::string(fault.what()), std::string("injected fault in ") + c.op);
    }
    // The round stopped at the failing call.
    ops.erase(std::find(ops.begin(), ops.end(), c.op) + 1, ops.end());
    EXPECT_EQ(OpsOf(device_.Calls()), ops);
    ASSERT_TRUE(RuleLock::IsFree(*device_));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " after the fault");
        AdvanceFakeTime(1);
        Round();
        EXPECT_EQ(OpsOf(device_.Calls()), Mode1RoundOps());
        EXPECT_EQ(AlarmConditions(), (std::vector<std::string>{"true", "false", "true"}));
        const auto saved = device_.Calls("SaveDeviceHistory");
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].bytes, RecordOf(kDataId, 0, 1, 0, StampOf(std::time(nullptr))));
        EXPECT_EQ(Value("value3"), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Operator modes whose rule evaluation allocates while the round holds the
// rule lock: in mode 1 the check id is built from a signal id too long for a
// short string, in mode 3 the rule's value is written out.
struct RuleModeCase {
    const char* name;
    int mode;
    const char* rules;  // the device's threshold file
    bool supply_alarms;
    std::size_t lines;  // printed by a complete round
};

void PrintTo(const RuleModeCase& c, std::ostream* out) { *out << c.name; }

const RuleModeCase kRuleModeCases[] = {
    {"mode1_ai_rule", 1,
     "[AI]\nvalue1=40F4F0101001000001,mains\n"
     "[ALARM]\nvalue2=40F4F0201001,upper\n",
     true, 4},
    {"mode3_alarm_rule", 3, "[ALARM]\nvalue1_low=40F4F0101001,equal\n", false, 5},
};

class AllocationFaults : public RoundTest, public ::testing::WithParamInterface<RuleModeCase> {};

// Every allocation of a round fails in turn: each failure reaches the caller
// with the rule lock free again, and the next round completes.
TEST_P(AllocationFaults, EveryFailureLeavesTheRuleLockFree) {
    const RuleModeCase& c = GetParam();
    work_dir_.Write("ini/" + std::to_string(kDataId) + ".ini", c.rules);
    ASSERT_TRUE(Configure(R"({"b_mode": )" + std::to_string(c.mode) + "}"));
    std::vector<std::string> ops = Mode1RoundOps();
    if (!c.supply_alarms) ops.erase(ops.begin() + 6, ops.begin() + 9);

    int failures = 0;
    for (long fail_at = 1;; ++fail_at) {
        SCOPED_TRACE("allocation " + std::to_string(fail_at) + " failed");
        bool failed = false;
        {
            AllocationCounter counter(fail_at);
            try {
                device_->process(0, false);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        std::cout.clear();  // a failed write of a diagnostic line marks the stream bad
        ASSERT_TRUE(RuleLock::IsFree(*device_));
        if (!failed) break;
        ++failures;
        Round();
        ASSERT_EQ(OpsOf(device_.Calls()), ops);
        ASSERT_EQ(out_.Lines().size(), c.lines);
        device_.Clear();
    }
    EXPECT_GT(failures, 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, AllocationFaults, ::testing::ValuesIn(kRuleModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::test
