#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json/value.h>

#include "host/qz_host/timeline/timeline_event_fields.h"
#include "host/qz_host/timeline/timeline_model.h"
#include "host/qz_host/timeline/timeline_plugin_lines.h"

// Gathers a timeline from the events of one qz-host run and the plug-in's
// lines among them, in the order qz-host wrote them. Each call throws
// TimelineError when what it is given does not fit the run so far, so that
// a reader can name the line instead of drawing a wrong picture.
class TimelineBuilder {
public:
    void OnEvent(const EventFields& event);
    void OnEvent(const Json::Value& event) { OnEvent(JsonEventFields(event)); }
    // A diagnostic line of the plug-in, without qz-host's prefix.
    void OnPluginLine(std::string_view line);
    bool Started() const { return started_; }
    // The timeline of the run; throws when no run started.
    Timeline Finish();

private:
    // A plug-in line waits for the next event of a device: the plug-in
    // names no device, but its lines come while that device runs.
    struct PluginLine {
        std::optional<SampleLine> sample;
        std::optional<DelayLine> delay;
    };
    // Per device: the bar of each alarm id that is raised, and the delay
    // line of this round per input.
    struct OpenAlarms {
        std::map<std::string, std::pair<std::vector<AlarmBar>*, std::size_t>> raised;
        std::array<std::string, kTimelineInputs> delay_detail;
        unsigned detail_round = 0;
    };

    void OnStart(const EventFields& event);
    void OnInit(DeviceTimeline& device, const EventFields& event);
    void OnRound(const EventFields& event);
    void OnRecord(DeviceTimeline& device, const EventFields& event);
    void OnAlarm(DeviceTimeline& device, std::size_t index, const EventFields& event);
    void OnCall(const EventFields& event);
    void OnNote(const EventFields& event);
    void OnStop(const EventFields& event);
    void TakePluginLines(DeviceTimeline& device, std::size_t index);
    // The mark of a change that a delay absorbed, told by `delay` this round.
    RoundMark AbsorbedMark(const DelayLine& delay) const;
    std::size_t DeviceIndex(const EventFields& event) const;

    bool started_ = false;
    bool stopped_ = false;
    unsigned round_ = 0;
    Timeline timeline_;
    std::map<unsigned, std::size_t> index_of_;  // data id to device
    std::vector<OpenAlarms> open_;
    std::vector<PluginLine> pending_;
    std::map<int, int> default_levels_;  // channels that nothing sets, to the level they read
};
