// The three supply alarms that a round reports in operator mode 1, and the
// value queries that the host may make between rounds.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/round/round_fixture.h"

namespace qz::test {
namespace {

using SupplyAlarms = RoundTest;
using qz::host::arg::check_threshold_bool::kSequence;

// In input order, so index 0 belongs to input 1. Each text serves both as signal id and as alarm
// id, which is why IsAlarmActive gets it twice below.
const char* const kAlarmIds[] = {"40F4F0101001", "40F4F0201001", "40F4F0301001"};

// The sequence argument of this round's supply-alarm checks.
std::vector<std::string> Sequences(const HostedDevice& device) {
    std::vector<std::string> sequences;
    for (const auto& call : device.Calls("CheckThresholdBool")) {
        // at() throws if a call carries fewer arguments, which fails the test instead of reading
        // past the end.
        sequences.push_back(call.args.at(kSequence));
    }
    return sequences;
}

TEST_F(SupplyAlarms, ConditionHoldsExactlyWhileTheStatusIsZeroEveryRound) {
    ASSERT_TRUE(Configure());  // alarm level 0 on every input
    struct RoundCase {
        int levels[3];
        std::vector<std::string> conditions;
    };
    // Level 0 is the alarm level, so each 0 pairs with "true". The rows run on one device, so
    // alarms are seen to start, to stay and to end.
    const RoundCase rounds[] = {
        {{1, 1, 1}, {"false", "false", "false"}},
        {{0, 1, 1}, {"true", "false", "false"}},
        {{0, 1, 1}, {"true", "false", "false"}},  // again, not only on a change
        {{0, 0, 0}, {"true", "true", "true"}},
        {{1, 0, 1}, {"false", "true", "false"}},
        {{1, 1, 1}, {"false", "false", "false"}},
    };
    int round = 0;
    for (const RoundCase& r : rounds) {
        SCOPED_TRACE("round " + std::to_string(round));
        SetLevels(r.levels[0], r.levels[1], r.levels[2]);
        Round();
        EXPECT_EQ(AlarmConditions(), r.conditions);
        // The sequence runs on across rounds, three numbers to a round: round 0 passes 1, 2, 3 and
        // round 2 passes 7, 8, 9.
        const std::vector<std::string> expected_sequences = {std::to_string(3 * round + 1),
                                                             std::to_string(3 * round + 2),
                                                             std::to_string(3 * round + 3)};
        EXPECT_EQ(Sequences(device_), expected_sequences);
        for (int input = 0; input < 3; ++input) {
            // The host's own alarm state must follow as well, including the return to inactive
            // when a status goes back to 1.
            EXPECT_EQ(qz::host::IsAlarmActive(device_.get(), kAlarmIds[input], kAlarmIds[input]),
                      r.conditions[input] == "true");
        }
        ++round;
    }
}

// Operator modes that report no supply alarm: a round there makes no check
// and leaves the sequence where it was.
class SupplyAlarmsOutsideMode1 : public RoundTest, public ::testing::WithParamInterface<int> {};

TEST_P(SupplyAlarmsOutsideMode1, NoCheckAndTheSequenceWaits) {
    ASSERT_TRUE(Configure());
    // Every input is at its alarm level, so the absence of checks further down can only come from
    // the operator mode.
    SetLevels(0, 0, 0);
    Round();
    ASSERT_EQ(Sequences(device_), (std::vector<std::string>{"1", "2", "3"}));

    ASSERT_TRUE(Configure(R"({"b_mode": )" + std::to_string(GetParam()) + "}"));
    std::vector<std::string> ops = Mode1RoundOps();
    // In mode 1 three reads, get_ttime, SendSP and Reset take places 0 to 5, and the three checks
    // places 6 to 8. Only the checks go; the rest of the round must still run in the same order.
    ops.erase(ops.begin() + 6, ops.begin() + 9);
    for (int round = 0; round < 2; ++round) {
        Round();
        EXPECT_EQ(OpsOf(device_.Calls()), ops);
    }

    ASSERT_TRUE(Configure(R"({"b_mode": 1})"));
    Round();
    // Continues at 4 after two rounds without checks. A counter that had moved on in them would
    // give 10, and one reset by the change of mode would give 1.
    EXPECT_EQ(Sequences(device_), (std::vector<std::string>{"4", "5", "6"}));
    EXPECT_EQ(AlarmConditions(), (std::vector<std::string>{"true", "true", "true"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, SupplyAlarmsOutsideMode1, ::testing::Values(2, 3, 5, 0, 4, -1),
                         [](const auto& info) {
                             // A test name cannot contain a minus sign, so -1 becomes mode_minus1.
                             return "mode_" + std::string(info.param < 0 ? "minus" : "") +
                                    std::to_string(info.param < 0 ? -info.param : info.param);
                         });

TEST_F(SupplyAlarms, SequencePassesTheLow16BitsOfTheCounter) {
    ASSERT_TRUE(Configure());
    std::vector<unsigned> sequences;
    // Calls are not kept over the thousands of rounds below; the observer still sees each one and
    // keeps just the number.
    qz::host::SetRecording(false);
    qz::host::SetCallObserver([&sequences](const qz::host::HostCall& call) {
        if (call.op == "CheckThresholdBool") {
            sequences.push_back(std::stoul(call.args.at(kSequence)));
        }
    });
    // 21845 rounds pass 1 to 65535; the next passes 0, 1, 2.
    const unsigned rounds = 21846;
    for (unsigned round = 0; round < rounds; ++round) {
        out_.Clear();
        device_->process(0, false);
    }
    // The observer holds a reference to the local vector, so it must be removed before the test
    // returns, and before an ASSERT can leave early.
    qz::host::SetCallObserver(nullptr);

    ASSERT_EQ(sequences.size(), 3 * rounds);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        // Check i is number i + 1 of the counter, so i = 65535 expects 65536 & 0xFFFF, which is 0.
        // The count rises only on a mismatch, and the first five are printed.
        if (sequences[i] != ((i + 1) & 0xFFFFu) && mismatches++ < 5) {
            ADD_FAILURE() << "check " << i << " passed " << sequences[i];
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(sequences[65534], 65535u);
    EXPECT_EQ(sequences[65535], 0u);
}

using ValueQueries = RoundTest;

// Three valid names, then four that must be refused, among them one that differs only in case and
// one only by a trailing space.
const char* const kNames[] = {"value1", "value2", "value3", "value4", "", "Value1", "value1 "};

// Readiness is tested before the name, so an unknown name gets the same answer as a valid one.
TEST_F(ValueQueries, NotReadyBeforeTheFirstRoundWhateverTheName) {
    ASSERT_TRUE(Configure());
    for (const char* name : kNames) EXPECT_EQ(Value(name), "数据未就绪") << name;
    EXPECT_TRUE(device_.Calls().empty());
}

TEST_F(ValueQueries, AnswersTheThreeNamesAndRefusesAnyOther) {
    ASSERT_TRUE(Configure());
    SetLevels(0, 1, 0);
    Round();
    // Drops the round's calls, so the last check shows that the queries themselves call nothing.
    device_.Clear();
    const char* const expected[] = {"0", "1", "0", "错误的索引号", "错误的索引号", "错误的索引号",
                                    "错误的索引号"};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        EXPECT_EQ(Value(kNames[i]), expected[i]) << kNames[i];
    }
    EXPECT_EQ(device_->Get_Value(12345, "value2"), 1.0f) << "the index is not used";
    EXPECT_TRUE(device_.Calls().empty());
}

TEST_F(ValueQueries, RefusedWhenMoreThanSixtySecondsOld) {
    ASSERT_TRUE(Configure());
    SetLevels(0, 1, 0);
    struct AgeCase {
        std::time_t age;
        const char* value2;
        const char* bad_name;
    };
    // The limit is inclusive: 60 s is still answered and 61 s is refused. A clock set back gives a
    // negative age, which counts as fresh. The bad name shows the order of the tests, as the age
    // is judged before the name.
    const AgeCase ages[] = {
        {0, "1", "错误的索引号"},
        {60, "1", "错误的索引号"},
        {61, "数据已超时", "数据已超时"},
        {86400, "数据已超时", "数据已超时"},
        {-1, "1", "错误的索引号"},
        {-86400, "1", "错误的索引号"},
    };
    for (const AgeCase& c : ages) {
        // The previous row moved the clock, so each row starts again from the same time with a new
        // round.
        SetFakeTime(kRoundTime);
        Round();
        AdvanceFakeTime(c.age);
        EXPECT_EQ(Value("value2"), c.value2) << "at an age of " << c.age << " s";
        EXPECT_EQ(Value("value9"), c.bad_name) << "at an age of " << c.age << " s";
    }
    // A new round makes the values fresh again.
    SetFakeTime(kRoundTime + 1000);
    Round();
    // The clock now stands 1060 s after kRoundTime, so an answer is possible only if the age
    // counts from the newest round.
    AdvanceFakeTime(60);
    EXPECT_EQ(Value("value1"), "0");
}

}  // namespace
}  // namespace qz::test
