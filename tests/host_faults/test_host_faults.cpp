// Host operations that throw, and settings that fail to load, while rules are
// loaded or evaluated. The exception reaches the caller, the rule lock is
// free afterwards, and once the device is configured and polled again it
// tells the host exactly what a device that never met the fault tells it.

#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/reliability/rules_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace qz::test {
namespace {

using qz::streams::CoutCapture;

std::vector<std::string> Describe(const std::vector<qz::host::HostCall>& calls) {
    std::vector<std::string> texts;
    for (const auto& call : calls) {
        std::string text = call.op;
        for (const auto& arg : call.args) text += " " + arg;
        for (unsigned char byte : call.bytes) text += " " + std::to_string(byte);
        texts.push_back(text);
    }
    return texts;
}

// What a round tells the host about the record and the rules.
std::vector<std::string> RoundReport(const VQTVDevice& device) {
    std::vector<qz::host::HostCall> calls;
    for (auto& call : CallsOf(device)) {
        if (call.op != "get_ttime") calls.push_back(std::move(call));
    }
    return Describe(calls);
}

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        qz::host::ResetRuntime();
        SetFakeTime(1700000000);
    }
    void TearDown() override { qz::host::ResetRuntime(); }

    TempWorkDir dir_;
    CoutCapture out_;
};

// --- InitSetting ---------------------------------------------------------

struct InitFault {
    const char* name;
    int mode;
    const char* host_fault;     // host operation made to throw, or null
    const char* bad_settings;   // settings of the failing call; null: the mode's own
    const char* bad_file;       // contents of the mode's file for it; null: the mode's own
    const char* expected_what;  // part of the exception's message
};

void PrintTo(const InitFault& c, std::ostream* out) { *out << c.name; }

const InitFault kInitFaults[] = {
    {"host_InitSetting_mode1", 1, "InitSetting", nullptr, nullptr, "injected fault in InitSetting"},
    {"host_InitSetting_mode3", 3, "InitSetting", nullptr, nullptr, "injected fault in InitSetting"},
    {"host_InitSetting_mode5", 5, "InitSetting", nullptr, nullptr, "injected fault in InitSetting"},
    {"ini_without_required_alarm", 1, nullptr, nullptr, "[AI]\nua=40F4F0101001,市电A相电压\n",
     "ALARM"},
    {"yaml_syntax_error", 3, nullptr, nullptr, "ALARM: [unclosed\n", ""},
    {"mobile_member_array", 3, nullptr,
     R"({"appSetting": {"b_mode": 3}, "thresholdSetting": {"A1": {"SignalName": "ua"},
         "A2": {"ID": [1]}}})",
     nullptr, "ID"},
    {"band_member_object", 5, nullptr,
     R"({"appSetting": {"b_mode": 5}, "thresholdSetting": {"a": {"ID": "0418101",
         "SignalName": "ua", "UpValue": {"v": 250}, "UpReconverValue": 240, "UpAlarmLevel": 2}}})",
     nullptr, "UpValue"},
};

class InitSettingFaults : public FaultTest, public ::testing::WithParamInterface<InitFault> {};

// A host fault comes after every rule is loaded, so the device goes on with
// complete tables; a settings error is mended by the next InitSetting.
// Either way the rounds afterwards are those of a device that never failed.
TEST_P(InitSettingFaults, ReachTheCallerAndLeaveNothingHalfDone) {
    const InitFault& c = GetParam();
    const RuleSetup setup = SetupOf(c.mode);
    const Json::Value settings = ParseJson(setup.settings);
    const std::vector<Json::Value> rounds = RoundValues();

    RulesTestDevice reference(kRulesDataId, RulesHostTables());
    WriteSetup(dir_, setup);
    ASSERT_TRUE(reference.InitSetting(settings));
    qz::host::ClearCalls();
    for (const auto& values : rounds) {
        reference.Values() = values;
        reference.process(0, false);
    }
    const std::vector<std::string> expected = RoundReport(reference);

    RulesTestDevice device(kRulesDataId, RulesHostTables());
    if (c.bad_file != nullptr) dir_.Write(setup.file_name, c.bad_file);
    if (c.host_fault != nullptr) qz::host::FailNext(c.host_fault);
    const Json::Value bad = c.bad_settings != nullptr ? ParseJson(c.bad_settings) : settings;
    try {
        device.InitSetting(bad);
        FAIL() << "InitSetting did not fail";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(c.expected_what), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(device.RulesLockFree());
    EXPECT_EQ(device.Mode(), c.mode);

    if (c.host_fault == nullptr) {
        WriteSetup(dir_, setup);
        ASSERT_TRUE(device.InitSetting(settings));
    }
    EXPECT_EQ(device.Ai(), reference.Ai());
    EXPECT_EQ(device.Alarms(), reference.Alarms());
    EXPECT_EQ(device.AlarmNames(), reference.AlarmNames());
    EXPECT_EQ(device.AlarmDescriptions(), reference.AlarmDescriptions());
    for (Band band : {Band::kUp, Band::kUp2, Band::kLow, Band::kLow2}) {
        EXPECT_EQ(device.Bands(band), reference.Bands(band));
    }

    qz::host::ClearCalls();
    for (const auto& values : rounds) {
        device.Values() = values;
        device.process(0, false);
    }
    EXPECT_EQ(RoundReport(device), expected);
    EXPECT_TRUE(device.RulesLockFree());
}

INSTANTIATE_TEST_SUITE_P(Cases, InitSettingFaults, ::testing::ValuesIn(kInitFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Rounds with rules -----------------------------------------------------

struct RoundFault {
    const char* name;
    int mode;
    const char* op;
    unsigned skip;  // calls of the operation in the failing round that succeed first
};

void PrintTo(const RoundFault& c, std::ostream* out) { *out << c.name; }

constexpr std::size_t kFailingRound = 1;

const RoundFault kRoundFaults[] = {
    {"mode1_get_ttime", 1, "get_ttime", 0},
    {"mode1_second_CheckThreshold", 1, "CheckThreshold", 1},
    {"mode1_CheckAOReport", 1, "CheckAOReport", 0},
    {"mode1_DoBatchCheckThreshold", 1, "DoBatchCheckThreshold", 0},
    {"mode3_second_CheckThresholdBool", 3, "CheckThresholdBool", 1},
    {"mode5_CheckThresholdBool_in_second_band", 5, "CheckThresholdBool", 3},
    {"mode5_last_CheckThresholdBool", 5, "CheckThresholdBool", 5},
};

class RuleRoundFaults : public FaultTest, public ::testing::WithParamInterface<RoundFault> {};

// The round stops at the failing call without saving history; what it had
// queued for the batch check waits for the next round; and from the next
// completed round on the host has been told what it would have been told
// without the fault: every alarm's state, every check, every report.
TEST_P(RuleRoundFaults, ReachTheCallerAndTheHostCatchesUp) {
    const RoundFault& c = GetParam();
    const RuleSetup setup = SetupOf(c.mode);
    const Json::Value settings = ParseJson(setup.settings);
    const std::vector<Json::Value> rounds = RoundValues();
    WriteSetup(dir_, setup);

    RulesTestDevice reference(kRulesDataId, RulesHostTables());
    ASSERT_TRUE(reference.InitSetting(settings));
    std::vector<std::map<std::string, std::string>> expected;
    HostView reference_view;
    for (const auto& values : rounds) {
        qz::host::ClearCalls();
        reference.Values() = values;
        reference.process(0, false);
        reference_view.AddAll(CallsOf(reference));
        expected.push_back(reference_view.Told());
    }

    RulesTestDevice device(kRulesDataId, RulesHostTables());
    ASSERT_TRUE(device.InitSetting(settings));
    HostView view;
    std::size_t left_queued = 0;
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        qz::host::ClearCalls();
        device.Values() = rounds[round];
        if (round != kFailingRound) {
            device.process(0, false);
            const auto calls = CallsOf(device);
            if (round == kFailingRound + 1) {
                const auto batch = CallsOf(device, "DoBatchCheckThreshold");
                ASSERT_EQ(batch.size(), 1u);
                EXPECT_EQ(batch[0].args.at(qz::host::arg::do_batch_check_threshold::kCount),
                          std::to_string(left_queued + CallsOf(device, "CheckThreshold").size()))
                    << "the queue of the failed round is submitted with this round's";
            }
            EXPECT_TRUE(qz::host::RuleValues(device).empty());
            view.AddAll(calls);
            EXPECT_EQ(view.Told(), expected[round]);
            continue;
        }
        qz::host::FailNext(c.op, c.skip);
        EXPECT_THROW(device.process(0, false), qz::host::HostFault);
        EXPECT_TRUE(device.RulesLockFree());
        std::vector<qz::host::HostCall> calls = CallsOf(device);
        ASSERT_FALSE(calls.empty());
        ASSERT_EQ(calls.back().op, c.op) << "the round stops at the failing call";
        calls.pop_back();  // the host refused it: it was never told
        EXPECT_TRUE(CallsOf(device, "SaveDeviceHistory").empty());
        left_queued = qz::host::RuleValues(device).size();
        std::size_t queued_calls = 0;
        for (const auto& call : calls) queued_calls += call.op == "CheckThreshold";
        EXPECT_EQ(left_queued, queued_calls);
        view.AddAll(calls);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleRoundFaults, ::testing::ValuesIn(kRoundFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The plug-in as shipped ----------------------------------------------

// Through the loaded library: a failing host InitSetting leaves the data id
// and the operator mode in place, so the next round publishes the right
// record and reports the supply alarms of mode 1.
TEST_F(FaultTest, PluginRoundAfterHostInitSettingFault) {
    HostedDevice device(0x01020304);
    dir_.Write("ini/qz_ac_pdu.ini", "[AI]\nua=40F4F0101001,市电A相电压\n[ALARM]\nk=A1,upper\n");
    qz::host::FailNext("InitSetting");
    EXPECT_THROW(device->InitSetting(ParseJson(R"({"appSetting": {"b_mode": "1", "di1": 4}})")),
                 qz::host::HostFault);
    device.Clear();
    qz::host::SetDiLevel(4, 0);
    qz::host::SetDiLevel(2, 1);
    qz::host::SetDiLevel(3, 1);
    device->process(0, false);
    const auto published = device.Calls("SendSP");
    ASSERT_EQ(published.size(), 1u);
    const std::vector<unsigned char> head(published[0].bytes.begin(),
                                          published[0].bytes.begin() + 7);
    EXPECT_EQ(head, (std::vector<unsigned char>{4, 3, 2, 1, 0, 1, 1}));
    EXPECT_EQ(device.Calls("CheckThresholdBool").size(), 3u);
    EXPECT_EQ(device.Calls("SaveDeviceHistory").size(), 1u);
    EXPECT_EQ(device->Get_Value(0, "value1"), 0.0f);
}

// The record of a call says whether it threw: only the one the fault hit,
// not the calls before it nor the same operation's next call.
TEST_F(FaultTest, RecordOfACallSaysWhetherItThrew) {
    HostedDevice device(17);
    ASSERT_TRUE(device->InitSetting(ParseJson(R"({"appSetting": {"b_mode": 1}})")));
    device.Clear();
    qz::host::FailNext("SendSP", 1);
    device->process(0, false);
    EXPECT_THROW(device->process(0, false), qz::host::HostFault);
    device->process(0, false);
    std::vector<bool> threw;
    for (const auto& call : device.Calls("SendSP")) threw.push_back(call.threw);
    EXPECT_EQ(threw, (std::vector<bool>{false, true, false}));
    for (const auto& call : CallsOf(*device)) {
        if (call.op != "SendSP") {
            EXPECT_FALSE(call.threw) << call.op;
        }
    }
}

// Through the loaded library: sampling stops at a failing DI read or time
// stamp, before anything is published; the next round publishes and reports
// every input as sampled then.
TEST_F(FaultTest, PluginSamplingFaultsPublishNothingHalfDone) {
    struct Case {
        const char* op;
        unsigned skip;
    };
    for (const Case& c :
         {Case{"ReadDi", 0}, Case{"ReadDi", 1}, Case{"ReadDi", 2}, Case{"get_ttime", 0}}) {
        SCOPED_TRACE(std::string(c.op) + " after " + std::to_string(c.skip));
        HostedDevice device(17);
        ASSERT_TRUE(device->InitSetting(ParseJson(R"({"appSetting": {"di2_mode": 1}})")));
        qz::host::SetDiLevel(1, 0);  // in alarm at level 0
        qz::host::SetDiLevel(2, 1);  // in alarm at level 1
        qz::host::SetDiLevel(3, 1);
        device->process(0, false);
        qz::host::SetDiLevel(1, 1);
        qz::host::SetDiLevel(2, 0);
        qz::host::SetDiLevel(3, 0);
        device.Clear();
        qz::host::FailNext(c.op, c.skip);
        EXPECT_THROW(device->process(0, false), qz::host::HostFault);
        EXPECT_TRUE(device.Calls("SendSP").empty());
        EXPECT_TRUE(device.Calls("CheckThresholdBool").empty());
        EXPECT_TRUE(device.Calls("SaveDeviceHistory").empty());

        device.Clear();
        device->process(0, false);
        const auto published = device.Calls("SendSP");
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(std::vector<unsigned char>(published[0].bytes.begin() + 4,
                                             published[0].bytes.begin() + 7),
                  (std::vector<unsigned char>{1, 1, 0}));
        std::vector<std::string> conditions;
        for (const auto& call : device.Calls("CheckThresholdBool")) {
            conditions.push_back(call.args.at(qz::host::arg::check_threshold_bool::kActive));
        }
        EXPECT_EQ(conditions, (std::vector<std::string>{"false", "false", "true"}));
    }
}

}  // namespace
}  // namespace qz::test
