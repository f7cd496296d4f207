// A host that registered an exit handler before it loaded the plug-in (a
// last poll while it shuts down) runs that handler after everything the
// plug-in's rounds registered for the exit: the round it runs from there must
// still hand the host the supply alarms' texts. The round runs in a child
// process of its own, so that its first round is the process's first.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "tests/support/hosted_device.h"

namespace qz::test {
namespace {

namespace arg = qz::host::arg::check_threshold_bool;

struct SupplyCheck {
    const char* id;
    const char* description;
};
const SupplyCheck kChecks[] = {{"40F4F0101001", "市电供电状态"},
                               {"40F4F0201001", "油机供电状态"},
                               {"40F4F0301001", "开关电源空开状态"}};

// Alive until the process ends, as a host's devices are at its exit.
HostedDevice* device = nullptr;

// The host's last round. Ends the process: 0 when every supply alarm's check
// got its own texts, else 1 with the texts it got on standard error.
void FinalRound() {
    device->Clear();
    (*device)->process(0, false);
    const std::vector<qz::host::HostCall> calls = device->Calls("CheckThresholdBool");
    bool right = calls.size() == std::size(kChecks);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::vector<std::string>& args = calls[i].args;
        const SupplyCheck& expected = kChecks[i % std::size(kChecks)];
        const bool same = args.at(arg::kSignalId) == expected.id &&
                          args.at(arg::kAlarmId) == expected.id && args.at(arg::kText) == "1" &&
                          args.at(arg::kDescription) == expected.description;
        if (!same) {
            std::fprintf(stderr, "check %zu: id=[%s] alarm=[%s] text=[%s] description=[%s]\n", i,
                         args.at(arg::kSignalId).c_str(), args.at(arg::kAlarmId).c_str(),
                         args.at(arg::kText).c_str(), args.at(arg::kDescription).c_str());
        }
        right = right && same;
    }
    std::fflush(stderr);
    std::_Exit(right ? 0 : 1);
}

// A host's life: its own state, its exit handler, then the plug-in loaded
// and polled `rounds` times before it exits.
[[noreturn]] void LiveAndExit(int rounds) {
    qz::host::ResetRuntime();
    std::atexit(FinalRound);
    device = new HostedDevice(17);
    (*device)->InitSetting(ParseJson(R"({"appSetting": {"b_mode": "1"}})"));
    for (int i = 0; i < rounds; ++i) (*device)->process(0, false);
    std::exit(0);
}

TEST(ExitHandlerRound, SupplyAlarmTextsOutliveTheFirstRoundsExitHandlers) {
    EXPECT_EXIT(LiveAndExit(1), ::testing::ExitedWithCode(0), "^$");
}

// Without a round before the exit, the texts are made by the final round.
TEST(ExitHandlerRound, SupplyAlarmTextsOfAFirstRoundAtExit) {
    EXPECT_EXIT(LiveAndExit(0), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace qz::test
