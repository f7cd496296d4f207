#include "drivers/qz_ac_pdu/alarm_delay.h"

#include <cstddef>
#include <ctime>

#include "drivers/qz_ac_pdu/qz_ac_pdu_lines.h"
#include "unidata/log_line.h"

AlarmDelay::Step AlarmDelay::Update(bool condition, std::int64_t now) {
    if (condition == held_) {
        if (!pending_) return {held_, Event::kNone, 0, 0};
        pending_ = false;
        return {held_, held_ ? Event::kRecoveryAbsorbed : Event::kAlarmAbsorbed, seen_,
                held_ ? clear_delay_ : alarm_delay_};
    }
    const int delay = condition ? alarm_delay_ : clear_delay_;
    // A change that waited for a round or more is reported when it takes
    // effect; one without a delay takes effect at once, silently.
    const bool waited = pending_;
    // A clock read before the round that first read the change has gone
    // back: the change is taken as just seen, so that its delay runs on the
    // clock as it now reads and no time measured is negative.
    if (!pending_ || now < since_) {
        pending_ = true;
        since_ = now;
    }
    const std::int64_t elapsed = now - since_;
    if (elapsed < std::int64_t{delay} * 1000) {
        seen_ = static_cast<std::int32_t>(elapsed);  // below a day's milliseconds
        return {held_, Event::kNone, 0, 0};
    }
    held_ = condition;
    pending_ = false;
    if (!waited) return {held_, Event::kNone, 0, 0};
    return {held_, held_ ? Event::kRaised : Event::kCleared, elapsed, delay};
}

std::int64_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void LogAlarmDelay(std::string_view label, const AlarmDelay::Step& step) {
    const auto tenths = static_cast<unsigned>(step.elapsed % 1000 / 100);
    LogPieces(kDelayLineLead, label, kDelayEventTexts[static_cast<std::size_t>(step.event)],
              static_cast<long long>(step.elapsed / 1000), kDelayTenths, tenths, kDelayOpen,
              step.delay, kDelayClose);
}
