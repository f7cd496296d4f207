// One poll round as the host sees it: the calls the device makes, in order,
// the lines it prints between them, and the record it publishes and saves.

#include <gtest/gtest.h>

#include <iostream>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>

#include "tests/round/round_fixture.h"

namespace qz::test {
namespace {

using PollRound = RoundTest;

TEST_F(PollRound, SamplesEachInputThenPublishesChecksAndSaves) {
    ASSERT_TRUE(Configure());
    SetLevels(0, 1, 0);
    const std::string now =
        boost::posix_time::to_simple_string(boost::posix_time::second_clock::local_time());

    Trace trace(out_);
    Round();

    const std::vector<std::string> expected = {
        "call ReadDi(1)",
        "out QZ_AC_PDU::process di1_:1 read_value:0 mode:0 value:0",
        "call ReadDi(2)",
        "out QZ_AC_PDU::process di2_:2 read_value:1 mode:0 value:1",
        "call ReadDi(3)",
        "out QZ_AC_PDU::process di3_:3 read_value:0 mode:0 value:0",
        "call get_ttime(" + now + ")",
        "call SendSP(5174, 14, false)",
        "call Reset()",
        "call CheckThresholdBool(1, 40F4F0101001, 40F4F0101001, 1, 市电供电状态, true, 1)",
        "call CheckThresholdBool(1, 40F4F0201001, 40F4F0201001, 1, 油机供电状态, false, 2)",
        "call CheckThresholdBool(1, 40F4F0301001, 40F4F0301001, 1, 开关电源空开状态, true, 3)",
        "out rvSize is 0",
        "call DoBatchCheckThreshold(0)",
        "call SaveDeviceHistory(14)",
    };
    EXPECT_EQ(trace.Events(), expected);

    const std::vector<unsigned char> record = RecordOf(kDataId, 0, 1, 0, StampOf(kRoundTime));
    ASSERT_EQ(record[0], 0x0D);  // the data id goes out little-endian
    const auto published = device_.Calls("SendSP");
    const auto saved = device_.Calls("SaveDeviceHistory");
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(published[0].bytes, record);
    EXPECT_EQ(saved[0].bytes, record);
    for (const auto& call : device_.Calls()) {
        if (call.op != "get_ttime") {
            EXPECT_EQ(call.device, device_.get()) << call.op;
        }
    }
}

TEST_F(PollRound, ReturnsTheHostStatusAndLeavesTheRoundStateBehind) {
    ASSERT_TRUE(Configure());
    SetLevels(1, 1, 1);
    EXPECT_EQ(device_->process('x', true), 0);
    EXPECT_TRUE(qz::host::DataReady(*device_));
    EXPECT_EQ(qz::host::UpdateTime(*device_), boost::posix_time::second_clock::local_time());
    EXPECT_EQ(qz::host::ThresholdSeq(*device_), 1);
    EXPECT_EQ(Value("value1"), "1");
}

// A field width the host set pads none of the round's lines, and the lines
// reset it to 0 as formatted output does, so that the host's next output is
// not padded either.
TEST_F(PollRound, LinesLeaveTheStreamWidthAtZero) {
    ASSERT_TRUE(Configure());
    SetLevels(1, 1, 1);
    Round();
    const std::vector<std::string> unpadded = out_.Lines();
    out_.Clear();
    std::cout.width(40);
    device_->process(0, false);
    EXPECT_EQ(std::cout.width(), 0);
    EXPECT_EQ(out_.Lines(), unpadded);
}

TEST_F(PollRound, EveryRoundStampsTheRecordWithItsOwnTime) {
    ASSERT_TRUE(Configure());
    SetLevels(1, 1, 1);
    for (std::time_t step : {0, 1, 3600}) {
        AdvanceFakeTime(step);
        Round();
        const auto published = device_.Calls("SendSP");
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].bytes,
                  RecordOf(kDataId, 1, 1, 1, StampOf(std::time(nullptr))))
            << "after " << step << " s";
    }
}

}  // namespace
}  // namespace qz::test
