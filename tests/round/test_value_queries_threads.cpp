// Value queries from one host thread while another runs rounds.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/round/round_fixture.h"

namespace qz::test {
namespace {

using ValueQueriesWhileRounds = RoundTest;

// The writer flips all three inputs together every round, through sampled
// rounds and cached records alike, so every status it ever publishes is 0 or
// 1 and the clock never moves. A reader may therefore see "not ready" only
// until its first value, and otherwise only 0 or 1: anything else is a read
// of a half-written record or of a half-completed round.
TEST_F(ValueQueriesWhileRounds, ReaderSeesOnlyWholeValues) {
    ASSERT_TRUE(Configure());
    qz::host::SetRecording(false);
    const int rounds = 3000;
    std::atomic<bool> reader_started{false};
    std::atomic<bool> writer_done{false};

    std::map<std::string, long> answers;
    bool refused_after_ready = false;
    std::thread reader([&] {
        const char* const names[] = {"value1", "value2", "value3"};
        bool ready = false;
        for (long query = 0; !writer_done || query < 3; ++query) {
            const std::string answer = Answer(*device_, names[query % 3]);
            if (query == 0) reader_started = true;
            ++answers[answer];
            if (answer == "数据未就绪") {
                refused_after_ready = refused_after_ready || ready;
            } else {
                ready = true;
            }
        }
    });

    while (!reader_started) std::this_thread::yield();
    unsigned char last = 0;
    for (int round = 0; round < rounds; ++round) {
        last = static_cast<unsigned char>(round % 2);
        SetLevels(last, last, last);
        if (round % 3 == 2) {
            device_->LoadFromCache(RecordOf(kDataId, last, last, last, StampOf(0)).data(), 14);
        } else {
            device_->process(0, false);
        }
        out_.Clear();
    }
    writer_done = true;
    reader.join();

    EXPECT_FALSE(refused_after_ready);
    for (const auto& [answer, count] : answers) {
        EXPECT_TRUE(answer == "0" || answer == "1" || answer == "数据未就绪")
            << count << " answers of " << answer;
    }
    for (const char* name : {"value1", "value2", "value3"}) {
        EXPECT_EQ(Value(name), std::to_string(last)) << name;
    }
}

}  // namespace
}  // namespace qz::test
