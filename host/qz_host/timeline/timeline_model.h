#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What a timeline picture shows of a run, round by round, as the run's
// events and the plug-in's lines told it. Per-round vectors are indexed by
// round number; round 0 is set-up and the round a cached record completes.

// An input's level or a record's status in a round nothing told of.
constexpr int kUnknown = -1;

// A supply alarm (or another alarm of the device) from the round it was
// raised to the round it cleared; `cleared` is empty while it was still
// raised when the run ended.
struct AlarmBar {
    unsigned raised = 0;
    std::optional<unsigned> cleared;
    std::string alarm_id;
    std::string raised_detail;   // the delay line of the round it was raised, if any
    std::string cleared_detail;  // and of the round it cleared
};

// Something that happened in one round: a few words beside its mark, and
// the whole of it in the mark's title.
struct RoundMark {
    unsigned round = 0;
    std::string label;
    std::string text;
};

// The delays an input runs with, as the device takes them from its settings.
struct InputSettings {
    int channel = 0;
    int mode = 0;  // the level at which the input is in alarm
    int alarm_delay = 0;
    int clear_delay = 0;
};

struct InputTrack {
    InputSettings settings;
    std::vector<int> levels;  // the level read in each round, or kUnknown
    std::vector<int> status;  // the record's status byte in each round, or kUnknown
    std::vector<AlarmBar> alarms;
    std::vector<RoundMark> absorbed;  // changes that ended within their delay
};

inline constexpr std::size_t kTimelineInputs = 3;

struct DeviceTimeline {
    unsigned data_id = 0;
    std::string device_type;
    bool settings_known = false;  // the init event carried the settings
    int operator_mode = 0;
    std::array<InputTrack, kTimelineInputs> inputs;
    std::vector<AlarmBar> other_alarms;   // alarms of the device's rules, not its inputs
    std::vector<RoundMark> cache;         // cache events, "loaded" among them
    std::vector<RoundMark> failed_calls;  // host calls that threw
};

struct Timeline {
    std::optional<double> period;  // seconds; empty when rounds were stepped
    unsigned first_round = 1;      // 0 when a cached record completed round 0
    unsigned last_round = 0;
    std::vector<std::string> times;  // the first record's time stamp in each round
    std::vector<DeviceTimeline> devices;
    bool plugin_lines = false;  // the plug-in's lines were part of the input
    bool started = true;        // false: the run stopped before its start event
    std::string stop_reason;    // empty when the run's stop event is missing
    std::optional<RoundMark> failure;
};

// Input that does not describe a run the way qz-host writes one.
class TimelineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
