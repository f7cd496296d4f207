#pragma once

// A QZ_AC_PDU from the loaded plug-in, configured in a private working
// directory and driven round by round as a host drives it, with what it
// tells the host and prints on standard output at hand for the checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"
#include "tests/support/fake_clock.h"
#include "tests/support/hosted_device.h"
#include "tests/support/work_dir.h"

namespace qz::test {

// A local time well away from any change of daylight-saving time.
constexpr std::time_t kRoundTime = 1700000000;

// The host operations of one complete round in operator mode 1, in order.
inline const std::vector<std::string>& Mode1RoundOps() {
    static const std::vector<std::string> ops = {"ReadDi",
                                                 "ReadDi",
                                                 "ReadDi",
                                                 "get_ttime",
                                                 "SendSP",
                                                 "Reset",
                                                 "CheckThresholdBool",
                                                 "CheckThresholdBool",
                                                 "CheckThresholdBool",
                                                 "DoBatchCheckThreshold",
                                                 "SaveDeviceHistory"};
    return ops;
}

inline std::vector<std::string> OpsOf(const std::vector<qz::host::HostCall>& calls) {
    std::vector<std::string> ops;
    for (const auto& call : calls) ops.push_back(call.op);
    return ops;
}

// "op(arg, arg, ...)".
inline std::string Describe(const qz::host::HostCall& call) {
    std::string text = call.op + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i != 0) text += ", ";
        text += call.args[i];
    }
    return text + ")";
}

// The host's 7-byte time stamp of a local time: year little-endian, month,
// day, hour, minute, second.
inline std::vector<unsigned char> StampOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    const unsigned year = static_cast<unsigned>(local.tm_year + 1900);
    return {static_cast<unsigned char>(year & 0xFF),      static_cast<unsigned char>(year >> 8),
            static_cast<unsigned char>(local.tm_mon + 1), static_cast<unsigned char>(local.tm_mday),
            static_cast<unsigned char>(local.tm_hour),    static_cast<unsigned char>(local.tm_min),
            static_cast<unsigned char>(local.tm_sec)};
}

// The 14-byte record image: data id little-endian, three statuses, stamp.
inline std::vector<unsigned char> RecordOf(unsigned data_id, unsigned char value1,
                                           unsigned char value2, unsigned char value3,
                                           const std::vector<unsigned char>& stamp) {
    std::vector<unsigned char> record(7 + stamp.size());
    for (unsigned byte = 0; byte < 4; ++byte) {
        record[byte] = static_cast<unsigned char>(data_id >> (8 * byte));
    }
    record[4] = value1;
    record[5] = value2;
    record[6] = value3;
    std::copy(stamp.begin(), stamp.end(), record.begin() + 7);
    return record;
}

// A value query's answer as text: the value ("0", "1", "200") or the
// message of the refusal. Any other exception fails the test.
inline std::string Answer(const VQTDIDevice& device, const std::string& name) {
    try {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(device.Get_Value(0, name)));
        return text;
    } catch (const std::out_of_range& refusal) {
        return refusal.what();
    }
}

// Interleaves the host calls and the plug-in's output lines in the order in
// which they happen: "call op(args)" and "out text".
class Trace {
public:
    explicit Trace(const qz::streams::CoutCapture& out)
        : out_(out), seen_lines_(out.Lines().size()) {
        qz::host::SetCallObserver([this](const qz::host::HostCall& call) {
            TakeLines();
            events_.push_back("call " + Describe(call));
        });
    }
    ~Trace() { qz::host::SetCallObserver(nullptr); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    std::vector<std::string> Events() {
        TakeLines();
        return events_;
    }

private:
    void TakeLines() {
        const std::vector<std::string> lines = out_.Lines();
        for (; seen_lines_ < lines.size(); ++seen_lines_) {
            events_.push_back("out " + lines[seen_lines_]);
        }
    }

    const qz::streams::CoutCapture& out_;
    std::size_t seen_lines_;
    std::vector<std::string> events_;
};

// One device per test, created by the loaded plug-in and Init'ed with
// `kDataId`, in its own working directory, with the clock at kRoundTime and
// its output captured.
class RoundTest : public ::testing::Test {
protected:
    static constexpr unsigned kDataId = 0x0A0B0C0D;

    RoundTest() { SetFakeTime(kRoundTime); }

    // InitSetting with {"appSetting": <app_setting>}; the calls and output
    // it makes are dropped. Returns InitSetting's result.
    bool Configure(const std::string& app_setting = "{}") {
        const bool result =
            device_->InitSetting(ParseJson("{\"appSetting\": " + app_setting + "}"));
        device_.Clear();
        out_.Clear();
        return result;
    }

    void SetLevels(int level1, int level2, int level3) {
        qz::host::SetDiLevel(1, level1);
        qz::host::SetDiLevel(2, level2);
        qz::host::SetDiLevel(3, level3);
    }

    // One poll round; the calls and the output of earlier rounds are dropped
    // first.
    void Round() {
        device_.Clear();
        out_.Clear();
        device_->process(0, false);
    }

    bool Load(const std::vector<unsigned char>& bytes) {
        device_.Clear();
        out_.Clear();
        return device_->LoadFromCache(bytes.data(), static_cast<int>(bytes.size()));
    }

    std::string Value(const std::string& name) const { return Answer(*device_, name); }

    // The condition argument of this round's three supply-alarm checks.
    std::vector<std::string> AlarmConditions() const {
        std::vector<std::string> conditions;
        for (const auto& call : device_.Calls("CheckThresholdBool")) {
            conditions.push_back(call.args.at(qz::host::arg::check_threshold_bool::kActive));
        }
        return conditions;
    }

    TempWorkDir work_dir_;
    qz::streams::CoutCapture out_;
    HostedDevice device_{kDataId};
};

}  // namespace qz::test
