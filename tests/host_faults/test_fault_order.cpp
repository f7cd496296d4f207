// What a device shows after a fault in the middle of a call: a host
// operation that throws, a setting that has no text, or a host that silenced
// std::cout or gave it a buffer that fails. Each case states what the device
// answers right after the fault (values, time of the last round, stream
// state, lines printed) and what the next round tells the host.

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <functional>
#include <ios>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <json/value.h>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tests/round/round_fixture.h"

namespace qz::test {
namespace {

// What the host has done to std::cout for the faulty call.
enum class Stream {
    kAsIs,
    kFailBitSet,            // a host that silences the plug-in
    kRefusingBufferThrows,  // a buffer that takes nothing, errors raised as exceptions
};

struct FaultCase {
    const char* name;
    bool sampled_before;   // one complete round at levels 1, 1, 1 came first
    const char* fault_op;  // host operation made to throw, or null
    unsigned skip;         // calls of it that succeed first
    Stream stream;
    const char* app_setting;  // the faulty call is InitSetting with this, not process
    // What the faulty call did.
    const char* outcome;
    std::size_t calls_made;     // the first calls of a mode-1 round
    std::size_t lines_printed;  // the first lines of the sampling at levels 0, 1, 0
    std::ios::iostate stream_after;
    // What the device shows afterwards.
    std::array<const char*, 3> values;
    bool stamped;                         // the time of the last round is that of the faulty call
    std::vector<unsigned> next_sequence;  // of the next round's supply-alarm checks
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const FaultCase kFaultCases[] = {
    // Values are ready and their time is set before the host's time stamp
    // is asked for.
    {"time_stamp_fails_in_first_round", false, "get_ttime", 0, Stream::kAsIs, nullptr,
     "host fault: injected fault in get_ttime",
     4, 3, std::ios::goodbit, {"0", "1", "0"}, true, {1, 2, 3}},
    // The first input's status is in the record before the second is read.
    {"second_read_fails", true, "ReadDi", 1, Stream::kAsIs, nullptr,
     "host fault: injected fault in ReadDi",
     2, 1, std::ios::goodbit, {"0", "1", "1"}, false, {4, 5, 6}},
    // A refused check has used up its number.
    {"second_supply_check_fails", false, "CheckThresholdBool", 1, Stream::kAsIs, nullptr,
     "host fault: injected fault in CheckThresholdBool",
     8, 3, std::ios::goodbit, {"0", "1", "0"}, true, {3, 4, 5}},
    // A member without text fails as the JSON library's own errors do.
    {"mode_member_is_an_array", false, nullptr, 0, Stream::kAsIs, R"({"di1_mode": [1]})",
     "JSON error: appSetting member \"di1_mode\" is an array, expected a number or a text",
     0, 0, std::ios::goodbit, {"数据未就绪", "数据未就绪", "数据未就绪"}, false, {1, 2, 3}},
    // A silenced stream gets nothing and stays as the host set it.
    {"fail_bit_set_by_the_host", false, nullptr, 0, Stream::kFailBitSet, nullptr,
     "returned",
     11, 0, std::ios::failbit, {"0", "1", "0"}, true, {4, 5, 6}},
    // A failing buffer fails the stream; the host asked for that as an
    // exception, which ends the round after the first input's record byte.
    {"buffer_fails_with_exceptions_on", true, nullptr, 0, Stream::kRefusingBufferThrows, nullptr,
     "stream failure",
     1, 0, std::ios::badbit, {"0", "1", "1"}, false, {4, 5, 6}},
};
// clang-format on

// Takes no character.
class RefusingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

// Puts std::cout into the case's state for its lifetime, then back to the
// capture's buffer with no error and no exceptions.
class StreamSetup {
public:
    explicit StreamSetup(Stream stream) : previous_(std::cout.rdbuf()) {
        if (stream == Stream::kFailBitSet) std::cout.setstate(std::ios::failbit);
        if (stream == Stream::kRefusingBufferThrows) {
            std::cout.rdbuf(&refusing_);
            std::cout.exceptions(std::ios::badbit | std::ios::failbit);
        }
    }
    ~StreamSetup() {
        std::cout.exceptions(std::ios::goodbit);
        std::cout.rdbuf(previous_);
    }
    StreamSetup(const StreamSetup&) = delete;
    StreamSetup& operator=(const StreamSetup&) = delete;

private:
    RefusingBuffer refusing_;
    std::streambuf* previous_;
};

// How a call ended, as text.
std::string Outcome(const std::function<void()>& call) {
    try {
        call();
        return "returned";
    } catch (const qz::host::HostFault& fault) {
        return std::string("host fault: ") + fault.what();
    } catch (const Json::Exception& error) {
        return std::string("JSON error: ") + error.what();
    } catch (const std::ios_base::failure&) {
        return "stream failure";
    } catch (const std::exception& error) {
        return std::string("other error: ") + error.what();
    }
}

// The lines of sampling levels 0, 1, 0 with the default channels and modes.
const std::vector<std::string> kSamplingLines = {
    "QZ_AC_PDU::process di1_:1 read_value:0 mode:0 value:0",
    "QZ_AC_PDU::process di2_:2 read_value:1 mode:0 value:1",
    "QZ_AC_PDU::process di3_:3 read_value:0 mode:0 value:0",
};

class FaultOrder : public RoundTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    std::vector<std::string> Values() const {
        return {Value("value1"), Value("value2"), Value("value3")};
    }
    std::vector<unsigned> SupplySequence() const {
        std::vector<unsigned> numbers;
        for (const auto& call : device_.Calls("CheckThresholdBool")) {
            numbers.push_back(static_cast<unsigned>(
                std::stoul(call.args.at(qz::host::arg::check_threshold_bool::kSequence))));
        }
        return numbers;
    }
};

TEST_P(FaultOrder, DeviceShowsWhatTheCallCompleted) {
    const FaultCase& c = GetParam();
    ASSERT_TRUE(Configure());  // operator mode 1, channels 1 to 3, modes 0
    if (c.sampled_before) {
        SetLevels(1, 1, 1);
        Round();
        ASSERT_EQ(Values(), (std::vector<std::string>{"1", "1", "1"}));
    }
    const boost::posix_time::ptime time_before = qz::host::UpdateTime(*device_);

    AdvanceFakeTime(1);
    SetLevels(0, 1, 0);
    device_.Clear();
    out_.Clear();
    if (c.fault_op != nullptr) qz::host::FailNext(c.fault_op, c.skip);
    std::ios::iostate stream_after;
    std::string outcome;
    {
        StreamSetup stream(c.stream);
        outcome = Outcome([&] {
            if (c.app_setting != nullptr) {
                device_->InitSetting(
                    ParseJson(std::string("{\"appSetting\": ") + c.app_setting + "}"));
            } else {
                device_->process(0, false);
            }
        });
        stream_after = std::cout.rdstate();
    }
    EXPECT_EQ(outcome, c.outcome);
    const std::vector<std::string> round_ops = Mode1RoundOps();
    EXPECT_EQ(OpsOf(device_.Calls()),
              std::vector<std::string>(round_ops.begin(), round_ops.begin() + c.calls_made));
    EXPECT_EQ(out_.Lines(), std::vector<std::string>(kSamplingLines.begin(),
                                                     kSamplingLines.begin() + c.lines_printed));
    EXPECT_EQ(stream_after, c.stream_after);
    EXPECT_EQ(Values(), std::vector<std::string>(c.values.begin(), c.values.end()));
    EXPECT_EQ(qz::host::UpdateTime(*device_),
              c.stamped ? boost::posix_time::second_clock::local_time() : time_before);

    // The next round is complete and continues the supply-alarm sequence.
    AdvanceFakeTime(1);
    Round();
    EXPECT_EQ(OpsOf(device_.Calls()), round_ops);
    EXPECT_EQ(SupplySequence(), c.next_sequence);
    const auto published = device_.Calls("SendSP");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].bytes, RecordOf(kDataId, 0, 1, 0, StampOf(std::time(nullptr))));
    std::vector<std::string> lines = kSamplingLines;
    lines.push_back("rvSize is 0");
    EXPECT_EQ(out_.Lines(), lines);
    EXPECT_EQ(Values(), (std::vector<std::string>{"0", "1", "0"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultOrder, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qz::test
