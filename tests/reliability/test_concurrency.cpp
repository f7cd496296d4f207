// A controller polls many devices, each on a thread of its own, while other
// threads query their values. Devices share nothing, so every answer is a
// whole status of its own device; ThreadSanitizer watches the rest.

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/reliability/rules_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/hosted_device.h"
#include "tests/support/plugin_library.h"
#include "tests/support/work_dir.h"

namespace qz::test {
namespace {

constexpr int kDevices = 3;
constexpr int kReadersPerDevice = 2;
constexpr int kRounds = 2000;

// What one reader saw of one device.
struct Seen {
    long values = 0;
    long not_ready = 0;
    long not_ready_after_a_value = 0;
    std::vector<std::string> wrong;  // anything but a status or "not ready"
};

// Reads while the pollers run, then once more each value after it has seen
// them done: those reads follow every round, however the threads were
// scheduled, so each reader sees values.
void Read(const VQTDIDevice& device, const std::atomic<bool>& done, Seen& seen) {
    const char* const names[] = {"value1", "value2", "value3"};
    int last_reads = 3;
    for (long query = 0; last_reads > 0; ++query) {
        if (done) --last_reads;
        try {
            const float value = device.Get_Value(0, names[query % 3]);
            if (value == 0.0f || value == 1.0f) {
                ++seen.values;
            } else {
                seen.wrong.push_back(std::to_string(value));
            }
        } catch (const std::out_of_range& refusal) {
            if (std::string(refusal.what()) != "数据未就绪") {
                seen.wrong.push_back(refusal.what());
            } else if (seen.values > 0) {
                ++seen.not_ready_after_a_value;
            } else {
                ++seen.not_ready;
            }
        }
    }
}

TEST(ConcurrentDevices, PollersAndReadersOnThreadsOfTheirOwn) {
    TempWorkDir dir;
    dir.Write("ini/qz_ac_pdu.ini",
              "[AI]\nua=40F4F0101001,市电A相电压\n[ALARM]\nua_high=A1,upper\n");
    qz::streams::CoutDiscard discard;
    qz::host::ResetRuntime();
    qz::host::SetRecording(false);
    SetFakeTime(1700000000);

    std::vector<std::unique_ptr<VQTDIDevice>> devices;
    for (int k = 0; k < kDevices; ++k) {
        devices.push_back(PluginLibrary::Get().CreateDevice());
        devices.back()->Init(std::weak_ptr<VQTController>(), 31 + static_cast<unsigned>(k),
                             Json::Value());
        const int base = 10 * (k + 1);
        Json::Value settings = ParseJson(R"({"appSetting": {"b_mode": 1, "di1_mode": 1,
                                             "di2_mode": 0, "di3_mode": 1}})");
        settings["appSetting"]["di1"] = base + 1;
        settings["appSetting"]["di2"] = base + 2;
        settings["appSetting"]["di3"] = base + 3;
        ASSERT_TRUE(devices.back()->InitSetting(settings));
    }
    // Beside them, the engine's four-band evaluation on a thread of its own.
    RulesTestDevice bands(kRulesDataId, RulesHostTables());
    ASSERT_TRUE(bands.InitSetting(ParseJson(SetupOf(5).settings)));

    std::atomic<bool> done{false};
    std::vector<Seen> seen(kDevices * kReadersPerDevice);
    std::vector<std::thread> threads;
    for (int k = 0; k < kDevices * kReadersPerDevice; ++k) {
        threads.emplace_back(Read,
                             std::cref(*devices[static_cast<std::size_t>(k / kReadersPerDevice)]),
                             std::cref(done), std::ref(seen[static_cast<std::size_t>(k)]));
    }
    for (int k = 0; k < kDevices; ++k) {
        threads.emplace_back([&, k] {
            const int base = 10 * (k + 1);
            for (int round = 0; round < kRounds; ++round) {
                for (int channel = 1; channel <= 3; ++channel) {
                    qz::host::SetDiLevel(base + channel, (round + channel) % 2);
                }
                devices[static_cast<std::size_t>(k)]->process(0, false);
            }
        });
    }
    threads.emplace_back([&] {
        const std::vector<Json::Value> values = RoundValues();
        for (int round = 0; round < kRounds; ++round) {
            bands.Values() = values[static_cast<std::size_t>(round) % values.size()];
            bands.process(0, false);
        }
    });
    for (std::size_t t = seen.size(); t < threads.size(); ++t) threads[t].join();
    done = true;
    for (std::size_t t = 0; t < seen.size(); ++t) threads[t].join();

    for (const Seen& s : seen) {
        EXPECT_GT(s.values, 0);
        EXPECT_EQ(s.not_ready_after_a_value, 0);
        EXPECT_TRUE(s.wrong.empty())
            << s.wrong.size() << " wrong answers, the first " << s.wrong.front();
    }
    EXPECT_TRUE(qz::host::RuleValues(bands).empty());
    qz::host::ResetRuntime();
}

}  // namespace
}  // namespace qz::test
