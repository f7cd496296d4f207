#include "host/qz_host/timeline/timeline_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// More than this beyond the period forward, or this far back, is a jump;
// a round that takes its time (a slow disk, a busy controller) is not.
// (The records' whole seconds put a round up to a second before its time.)
constexpr double kForwardJump = 5;
constexpr double kBackwardJump = 2;

// "YYYY-MM-DD hh:mm:ss" as seconds, the stamp's zone taken as UTC: only
// differences and the time of day are read from it.
std::optional<double> StampSeconds(const std::string& stamp) {
    std::tm time{};
    if (stamp.size() < 19 ||
        std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d", &time.tm_year, &time.tm_mon, &time.tm_mday,
                    &time.tm_hour, &time.tm_min, &time.tm_sec) != 6) {
        return std::nullopt;
    }
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    return static_cast<double>(timegm(&time));
}

std::string Trimmed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string written = text;
    if (written.size() > 2 && written.compare(written.size() - 2, 2, ".0") == 0) {
        written.resize(written.size() - 2);
    }
    return written;
}

}  // namespace

std::string JumpText(double seconds) {
    const double size = std::fabs(seconds);
    const std::string sign = seconds < 0 ? "-" : "+";
    if (size >= 3600) return sign + Trimmed(size / 3600) + " h";
    if (size >= 120) return sign + Trimmed(size / 60) + " min";
    return sign + Trimmed(size) + " s";
}

RunClock ReadRunClock(const Timeline& timeline) {
    RunClock clock;
    const double period = timeline.period.value_or(0);
    clock.tenths = period > 0 && period < 1;
    clock.times.assign(timeline.times.size(), std::nullopt);
    std::optional<double> previous;  // the clock of the last round with a time
    unsigned previous_round = 0;
    for (unsigned round = 0; round < timeline.times.size(); ++round) {
        const std::optional<double> stamp = StampSeconds(timeline.times[round]);
        if (!stamp) continue;
        double time = *stamp;
        if (previous) {
            const double expected = *previous + (round - previous_round) * period;
            const double beyond = *stamp - expected;
            // A stepped run waits for its input as long as it likes: only a
            // clock that goes back is a jump there.
            const bool forward = timeline.period && beyond > kForwardJump;
            if (forward || beyond < -kBackwardJump) {
                clock.jumps.push_back({round, *stamp - std::floor(expected),
                                       timeline.times[previous_round], timeline.times[round]});
            } else {
                // Within the second the record names.
                time = std::clamp(expected, *stamp, *stamp + 0.9);
            }
        }
        clock.times[round] = time;
        previous = time;
        previous_round = round;
    }
    return clock;
}

std::string RunClock::Label(unsigned round) const {
    if (round >= times.size() || !times[round]) return std::string();
    const double time = *times[round];
    const auto whole = static_cast<std::time_t>(std::floor(time));
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[32];
    if (tenths) {
        const int tenth = std::min(9, static_cast<int>((time - std::floor(time)) * 10 + 0.01));
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%d", parts.tm_hour, parts.tm_min,
                      parts.tm_sec, tenth);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min,
                      parts.tm_sec);
    }
    return text;
}
