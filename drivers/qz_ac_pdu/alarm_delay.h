#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

// The state one supply alarm hands to the host. It follows the contact's
// alarm condition only once a change has lasted its delay: the alarm delay
// before it is raised, the recovery delay before it clears. A condition that
// returns within its delay leaves the held state as it was, so a contact that
// bounces or a transfer switch that blinks raises and clears nothing. With
// both delays 0 the held state is the condition of the round.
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
        bool active;          // the held state, for the host's check
        Event event;          // kNone also for a change without a delay
        std::time_t elapsed;  // seconds since the change, for an event
        int delay;            // the delay it was measured against
    };

    // A delay setting in whole seconds: a negative value counts as 0.
    static constexpr int Seconds(int setting) { return setting < 0 ? 0 : setting; }

    // New delays keep the held state and a pending change, which is then
    // measured against them from the round in which it began.
    void SetAlarmDelay(int setting) { alarm_delay_ = Seconds(setting); }
    void SetClearDelay(int setting) { clear_delay_ = Seconds(setting); }

    // Whether Update needs the time: a delay is set or a change is pending.
    bool Timed() const { return alarm_delay_ != 0 || clear_delay_ != 0 || pending_; }

    // Takes the round's alarm condition and the monotonic time in seconds
    // (any value while !Timed()).
    Step Update(bool condition, std::time_t now);

    // Update while !Timed(), without the clock: the held state is the
    // round's condition and there is no event. Kept inline for the round
    // without delays.
    bool Follow(bool condition) {
        held_ = condition;
        return condition;
    }

private:
    int alarm_delay_ = 0;
    int clear_delay_ = 0;
    bool held_ = false;
    bool pending_ = false;  // the condition has differed from held_ since since_
    std::time_t since_ = 0;
};

// Seconds of CLOCK_MONOTONIC: a change of the wall clock does not move it.
std::time_t MonotonicSeconds();

// The diagnostic line of an event other than kNone, naming the input by
// `label`.
void LogAlarmDelay(std::string_view label, const AlarmDelay::Step& step);
