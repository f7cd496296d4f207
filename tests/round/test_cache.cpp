// A record handed back from the host's cache: only a whole record is taken,
// and a taken record completes a round of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tests/round/round_fixture.h"

namespace qz::test {
namespace {

using Cache = RoundTest;

// A cached record of another data id, with statuses that sampling never
// gives and a time stamp of its own.
const std::vector<unsigned char> kCached = {0xEF, 0xBE, 0xAD, 0xDE, 7,    0,    200,
                                            0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};

TEST_F(Cache, RefusesAnyOtherLengthAndChangesNothing) {
    ASSERT_TRUE(Configure());
    std::vector<unsigned char> buffer = kCached;
    buffer.push_back(0);
    const int lengths[] = {13, 15, 0, -1, -14};

    for (int length : lengths) {
        EXPECT_FALSE(device_->LoadFromCache(buffer.data(), length)) << length;
    }
    EXPECT_FALSE(device_->LoadFromCache(std::string(13, '\1')));
    EXPECT_FALSE(device_->LoadFromCache(std::string(15, '\1')));
    EXPECT_TRUE(device_.Calls().empty());
    EXPECT_TRUE(out_.Lines().empty());
    EXPECT_FALSE(qz::host::DataReady(*device_));
    EXPECT_EQ(Value("value1"), "数据未就绪");

    SetLevels(0, 1, 0);
    Round();
    const boost::posix_time::ptime round_time = qz::host::UpdateTime(*device_);
    AdvanceFakeTime(30);
    device_.Clear();
    for (int length : lengths) {
        EXPECT_FALSE(device_->LoadFromCache(buffer.data(), length)) << length;
    }
    EXPECT_TRUE(device_.Calls().empty());
    EXPECT_EQ(qz::host::UpdateTime(*device_), round_time);
    EXPECT_EQ(Value("value1"), "0");
    EXPECT_EQ(Value("value2"), "1");
    EXPECT_EQ(Value("value3"), "0");
    AdvanceFakeTime(31);
    EXPECT_EQ(Value("value1"), "数据已超时") << "the age still counts from the round";

    Round();
    const auto published = device_.Calls("SendSP");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].bytes, RecordOf(kDataId, 0, 1, 0, StampOf(kRoundTime + 61)));
}

TEST_F(Cache, TakenRecordIsStampedPublishedCheckedAndSaved) {
    ASSERT_TRUE(Configure());
    AdvanceFakeTime(5);
    ASSERT_TRUE(Load(kCached));

    std::vector<std::string> ops = Mode1RoundOps();
    ops.erase(ops.begin(), ops.begin() + 3);  // no sampling
    EXPECT_EQ(OpsOf(device_.Calls()), ops);
    EXPECT_EQ(out_.Lines(), std::vector<std::string>{"rvSize is 0"});

    std::vector<unsigned char> expected(kCached.begin(), kCached.begin() + 7);
    const std::vector<unsigned char> stamp = StampOf(kRoundTime + 5);
    expected.insert(expected.end(), stamp.begin(), stamp.end());
    EXPECT_EQ(device_.Calls("SendSP").at(0).bytes, expected);
    EXPECT_EQ(device_.Calls("SaveDeviceHistory").at(0).bytes, expected);
    EXPECT_EQ(device_.Calls("SendSP").at(0).args,
              (std::vector<std::string>{"5174", "14", "false"}));

    EXPECT_EQ(Value("value1"), "7");
    EXPECT_EQ(Value("value2"), "0");
    EXPECT_EQ(Value("value3"), "200");
    EXPECT_EQ(qz::host::UpdateTime(*device_), boost::posix_time::second_clock::local_time());
    // The device never sampled: its latched statuses are all 1, whatever the
    // cached value2 says.
    EXPECT_EQ(AlarmConditions(), (std::vector<std::string>{"false", "false", "false"}));

    // The text form forwards the same bytes.
    device_.Clear();
    EXPECT_TRUE(device_->LoadFromCache(std::string(kCached.begin(), kCached.end())));
    EXPECT_EQ(device_.Calls("SendSP").at(0).bytes, expected);
}

TEST_F(Cache, RoundAfterALoadUsesTheLatchedStatusesAndTheNextSampleRewrites) {
    ASSERT_TRUE(Configure());
    SetLevels(0, 1, 1);
    Round();
    ASSERT_EQ(AlarmConditions(), (std::vector<std::string>{"true", "false", "false"}));

    ASSERT_TRUE(Load(RecordOf(0xDEADBEEF, 1, 0, 0, StampOf(0))));
    EXPECT_EQ(AlarmConditions(), (std::vector<std::string>{"true", "false", "false"}));
    EXPECT_EQ(Value("value1"), "1");
    EXPECT_EQ(Value("value2"), "0");

    // Same levels, unchanged statuses: the record bytes are rewritten all the
    // same. The cached data id stays; only InitSetting stamps the device's.
    Round();
    EXPECT_EQ(device_.Calls("SendSP").at(0).bytes,
              RecordOf(0xDEADBEEF, 0, 1, 1, StampOf(kRoundTime)));
    EXPECT_EQ(Value("value1"), "0");
    EXPECT_EQ(Value("value2"), "1");
    EXPECT_EQ(out_.Lines().size(), 4u);
}

}  // namespace
}  // namespace qz::test
