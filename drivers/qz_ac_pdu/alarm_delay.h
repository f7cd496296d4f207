#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest alarm or recovery delay, one day: a longer setting is clamped
// to it. Its milliseconds fit an int on every target.
inline constexpr int kMaxDelaySeconds = 86400;

// A delay setting's text read as whole seconds.
struct DelaySetting {
    int seconds;   // 0 to kMaxDelaySeconds
    bool clamped;  // the number read lay beyond kMaxDelaySeconds
};

// Reads the leading number of `text` as atoi does (white space, a sign,
// then digits; "5.7" and "5x" give 5, a text without digits 0), without
// wrapping: a negative number gives 0, and one beyond kMaxDelaySeconds gives
// kMaxDelaySeconds, however many digits it has.
constexpr DelaySetting ReadDelaySeconds(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int seconds = 0;
    bool beyond = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        if (beyond) continue;
        seconds = seconds * 10 + (text[at] - '0');
        if (seconds > kMaxDelaySeconds) beyond = true;
    }
    if (negative) return {0, false};
    if (beyond) return {kMaxDelaySeconds, true};
    return {seconds, false};
}

// The state one supply alarm hands to the host. It follows the contact's
// alarm condition only once a change has lasted its delay: the alarm delay
// before it is raised, the recovery delay before it clears. A condition that
// returns within its delay leaves the held state as it was, so a contact that
// bounces or a transfer switch that blinks raises and clears nothing. With
// both delays 0 the held state is the condition of the round. Time is
// measured in milliseconds, so a change that lasts less than its delay never
// passes it, at any poll period.
class AlarmDelay {
public:
    enum class Event : std::uint8_t {
        kNone,
        kRaised,            // the alarm delay has passed
        kCleared,           // the recovery delay has passed
        kAlarmAbsorbed,     // the condition ended within the alarm delay
        kRecoveryAbsorbed,  // it came back within the recovery delay
    };

    // One round's outcome.
    struct Step {
        bool active;           // the held state, for the host's check
        Event event;           // kNone also for a change without a delay
        std::int64_t elapsed;  // for an event, the milliseconds measured against the delay
        int delay;             // the delay in seconds
    };

    // A delay in whole seconds, bounded to 0..kMaxDelaySeconds.
    static constexpr int Seconds(int setting) {
        return setting < 0 ? 0 : setting > kMaxDelaySeconds ? kMaxDelaySeconds : setting;
    }

    // New delays keep the held state and a pending change, which is then
    // measured against them from the round in which it began.
    void SetAlarmDelay(int seconds) { alarm_delay_ = Seconds(seconds); }
    void SetClearDelay(int seconds) { clear_delay_ = Seconds(seconds); }

    // Whether Update needs the time: a delay is set or a change is pending.
    bool Timed() const { return alarm_delay_ != 0 || clear_delay_ != 0 || pending_; }

    // Takes the round's alarm condition and the monotonic time in
    // milliseconds (any value while !Timed()). A change is raised or cleared
    // in the first round at least its delay after the round that first read
    // it; one that is gone before that is absorbed, reported with the time
    // from its first to its last round, which stayed below the delay. A
    // reading earlier than that first round starts the change's delay again
    // from the reading.
    Step Update(bool condition, std::int64_t now);

    // Update while !Timed(), without the clock: the held state is the
    // round's condition and there is no event. Kept inline for the round
    // without delays.
    bool Follow(bool condition) {
        held_ = condition;
        return condition;
    }

private:
    std::int64_t since_ = 0;  // the round that first read the pending change
    int alarm_delay_ = 0;     // seconds
    int clear_delay_ = 0;
    std::int32_t seen_ = 0;  // milliseconds from since_ to the latest round that read it
    bool held_ = false;
    bool pending_ = false;  // the condition has differed from held_ since since_
};

// Milliseconds of CLOCK_MONOTONIC: a change of the wall clock does not move
// it.
std::int64_t MonotonicMilliseconds();

// The diagnostic line of an event other than kNone, naming the input by
// `label`: the elapsed time in seconds to a tenth, cut rather than rounded,
// so that it never reaches a delay it stayed below.
void LogAlarmDelay(std::string_view label, const AlarmDelay::Step& step);
