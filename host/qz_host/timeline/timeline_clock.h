#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/qz_host/timeline/timeline_model.h"

// The wall clock of a run as its records tell it, for the time axis. The
// records carry whole seconds; between two of them the rounds are spaced by
// the run's period, kept within the second each record names, so that at
// sub-second periods each round gets its tenth of a second.

// The clock moved by more than the run's pacing explains between two rounds
// that carry a time: set by hand, by NTP or by a daylight-saving change.
struct ClockJump {
    unsigned round = 0;  // the first round after the jump
    double seconds = 0;  // forward (> 0) or back (< 0), beyond the period
    std::string before;  // the times either side, as the records give them
    std::string after;
};

struct RunClock {
    bool tenths = false;                       // rounds are less than a second apart
    std::vector<std::optional<double>> times;  // per round: seconds, in the stamps' own zone
    std::vector<ClockJump> jumps;

    // "10:00:03" or, with tenths, "10:00:03.4"; empty for a round without a time.
    std::string Label(unsigned round) const;
};

RunClock ReadRunClock(const Timeline& timeline);

// "+1 h", "-2 h", "+90 s", "-1.5 min": a jump as the axis names it.
std::string JumpText(double seconds);
