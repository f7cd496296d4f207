/*
 * Builds the Timeline of one run from its events and the plug-in's own lines between them, and
 * throws TimelineError when they do not fit together. OnEvent checks an event's kind and place,
 * then hands it to the handler for its kind. OnPluginLine keeps parsed lines in pending_ until an
 * event of a device shows whose they are. round_ is the running round; times, levels and status
 * hold one entry per round, with entry 0 for the time before the first. Finish comes last and
 * moves the result out.
 */
#include "host/qz_host/timeline/timeline_builder.h"

#include <cstdio>
#include <iterator>

#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "host/qz_host/run/event_output.h"
#include "host/qz_host/timeline/timeline_settings.h"

namespace {

[[noreturn]] void Unusable(const std::string& what) { throw TimelineError(what); }

unsigned Whole(const EventFields& event, const char* key) {
    const std::optional<unsigned> value = event.Whole(key);
    if (!value) Unusable("the " + event.Kind() + " event has no whole number \"" + key + "\"");
    return *value;
}

std::string Text(const EventFields& event, const char* key) {
    std::optional<std::string> value = event.Text(key);
    if (!value) Unusable("the " + event.Kind() + " event has no text \"" + key + "\"");
    return std::move(*value);
}

// The round an event is of; a member that holds no round is named as written.
unsigned RoundOf(const EventFields& event) {
    if (const std::optional<unsigned> round = event.Whole("round")) return *round;
    const std::string kind = event.Kind();
    if (!event.Has("round")) Unusable("the " + kind + " event has no \"round\"");
    std::string written;
    AppendJson(event.Value()["round"], written);
    Unusable("the " + kind + " event's \"round\" is " + written +
             ", not a round number (a whole number from 0 to 4294967295)");
}

// A kind newly written by the run must be added here, or its events are turned down as unknown.
bool IsKnownKind(const std::string& kind) {
    for (const char* known : {"start", "init", "cache", "round", "record", "history", "alarm",
                              "values", "call", "note", "stop"}) {
        if (kind == known) return true;
    }
    return false;
}

// The input whose supply alarm `alarm_id` is, or kTimelineInputs.
std::size_t InputOfAlarm(const std::string& alarm_id) {
    // Without a match this ends at the size of kInputFacts, which callers compare with
    // kTimelineInputs, so the two must be equal.
    std::size_t input = 0;
    while (input < std::size(kInputFacts) && alarm_id != kInputFacts[input].alarm_id) ++input;
    return input;
}

}  // namespace

// Checks from the outside in: the kind, the place between start and stop, the round, then the
// device. Round events have their own check in OnRound, as they alone move the round on.
void TimelineBuilder::OnEvent(const EventFields& event) {
    const std::string kind = event.Kind();
    if (kind.empty()) Unusable("not an event of qz-host: a JSON object with a text \"event\"");
    if (!IsKnownKind(kind)) Unusable("an event of a kind qz-host does not write: \"" + kind + "\"");
    if (kind == "start") return OnStart(event);
    if (kind == "stop" && !started_) {
        // A run stopped while it waited for its configuration: it has no
        // devices and no rounds, and is drawn as such.
        started_ = true;
        timeline_.started = false;
        // The one entry of round 0, as OnStart makes it.
        timeline_.times.assign(1, std::string());
    }
    if (!started_) Unusable("a " + kind + " event before the start event of a run");
    if (stopped_) Unusable("a " + kind + " event after the stop event of the run");
    if (kind == "stop") return OnStop(event);
    if (kind == "round") return OnRound(event);
    const unsigned round = RoundOf(event);
    // A note about a DI level file comes before the event of its round.
    if (kind == "note" && round == round_ + 1) return;
    if (round != round_) {
        Unusable("the " + kind + " event is of round " + std::to_string(round) + " in round " +
                 std::to_string(round_));
    }
    if (kind == "note") return OnNote(event);
    if (kind == "call") return OnCall(event);
    // History and values events have no handler below, yet they too show which device the waiting
    // plug-in lines belong to.
    const std::size_t index = DeviceIndex(event);
    DeviceTimeline& device = timeline_.devices[index];
    // Before the handlers, as OnAlarm looks up the delay detail that these lines leave behind.
    TakePluginLines(device, index);
    if (kind == "init") {
        OnInit(device, event);
    } else if (kind == "record") {
        OnRecord(device, event);
    } else if (kind == "alarm") {
        OnAlarm(device, index, event);
    } else if (kind == "cache") {
        const std::string status = Text(event, "status");
        device.cache.push_back({round_, "cache " + status, status + ": " + Text(event, "message")});
        // The cache is loaded before round 1, so the picture has to begin at round 0 to show the
        // mark.
        timeline_.first_round = 0;
    }
}

void TimelineBuilder::OnPluginLine(std::string_view line) {
    // Set by any line, even one that holds neither a sample nor a delay.
    timeline_.plugin_lines = true;
    PluginLine parsed{ParseSampleLine(line), ParseDelayLine(line)};
    if (started_ && !stopped_ && (parsed.sample || parsed.delay)) {
        pending_.push_back(std::move(parsed));
    }
}

// The last round is the last one begun, so a run that failed in round 5 ends at 5. The timeline is
// moved out, so the builder is of no use afterwards.
Timeline TimelineBuilder::Finish() {
    if (!started_) Unusable("no start event: these are not the JSON Lines of a qz-host run");
    timeline_.last_round = round_;
    return std::move(timeline_);
}

void TimelineBuilder::OnStart(const EventFields& event) {
    if (started_) Unusable("a second start event: give the events of one run");
    started_ = true;
    const Json::Value& start = event.Value();
    const Json::Value& period = start["period"];
    if (period.isNumeric()) {
        // As --period takes it.
        timeline_.period = period.asDouble();
        // Put as a negation so that NaN, for which both comparisons are false, is turned down too.
        if (!(*timeline_.period >= 0 && *timeline_.period <= 86400)) {
            std::string written;
            AppendJson(period, written);
            Unusable("the start event's \"period\" is " + written +
                     ", not seconds from 0 to 86400");
        }
    } else if (!period.isNull()) {
        Unusable("the start event's \"period\" is neither seconds nor null");
    }
    const Json::Value& devices = start["devices"];
    if (!devices.isArray()) Unusable("the start event has no list \"devices\"");
    for (Json::ArrayIndex i = 0; i < devices.size(); ++i) {
        if (!devices[i].isIntegral() || !devices[i].isUInt()) {
            Unusable("the start event's \"devices\" holds something else than data ids");
        }
        const unsigned data_id = devices[i].asUInt();
        // The size before the push is the device's index: the first gets 0, the second 1.
        if (!index_of_.emplace(data_id, timeline_.devices.size()).second) {
            Unusable("the start event names data id " + std::to_string(data_id) + " twice");
        }
        DeviceTimeline device;
        device.data_id = data_id;
        for (InputTrack& input : device.inputs) {
            // Entry 0 stands for the time before the first round; OnRound appends entry 1 for
            // round 1, and so on.
            input.levels.assign(1, kUnknown);
            input.status.assign(1, kUnknown);
        }
        timeline_.devices.push_back(std::move(device));
    }
    // Same indexes as the devices. The list of devices must not change from here on, as open
    // alarms point at vectors inside its elements.
    open_.resize(timeline_.devices.size());
    timeline_.times.assign(1, std::string());
}

void TimelineBuilder::OnInit(DeviceTimeline& device, const EventFields& event) {
    device.device_type = Text(event, "deviceType");
    const Json::Value& settings = event.Value()["settings"];
    // Null or absent settings are no error: the inputs keep the settings they have and
    // settings_known is left alone.
    if (settings.isNull()) return;
    if (!settings.isObject()) Unusable("the init event's \"settings\" is not an object");
    const DeviceSettingsFacts facts = ReadDeviceSettings(settings);
    device.settings_known = true;
    device.operator_mode = facts.operator_mode;
    for (std::size_t i = 0; i < kTimelineInputs; ++i) device.inputs[i].settings = facts.inputs[i];
}

// Rounds must follow each other without a gap, since one entry is appended per round and the index
// is the round number.
void TimelineBuilder::OnRound(const EventFields& event) {
    const unsigned round = RoundOf(event);
    if (round != round_ + 1) {
        Unusable("round " + std::to_string(round) + " follows round " + std::to_string(round_));
    }
    const auto di = event.Numbers("di");
    if (!di) Unusable("the round event has no object \"di\" of channels and their levels");
    round_ = round;
    pending_.clear();  // lines of a device that failed before its events
    timeline_.times.emplace_back();
    for (DeviceTimeline& device : timeline_.devices) {
        for (InputTrack& input : device.inputs) {
            const int channel = input.settings.channel;
            // The level comes from the default that a note told of, then from "di" if the channel
            // is in it. A sample line of the plug-in may still replace it in TakePluginLines.
            int level = kUnknown;
            if (auto known = default_levels_.find(channel); known != default_levels_.end()) {
                level = known->second;
            }
            for (const auto& [name, set] : *di) {
                // The members of "di" are named by the channel number written as text.
                if (name == std::to_string(channel)) level = set;
            }
            input.levels.push_back(level);
            // Stays unknown unless OnRecord finds a decoded record in this round.
            input.status.push_back(kUnknown);
        }
    }
}

void TimelineBuilder::OnRecord(DeviceTimeline& device, const EventFields& event) {
    // A record before the first round, such as one that a cached record caused, makes the picture
    // begin at round 0.
    if (round_ == 0) timeline_.first_round = 0;
    // The first record with a time dates the round for all devices.
    if (event.Has("time") && timeline_.times[round_].empty()) {
        timeline_.times[round_] = Text(event, "time");
    }
    if (event.Has("bytes")) return;  // a record qz-host could not decode
    for (std::size_t i = 0; i < kTimelineInputs; ++i) {
        device.inputs[i].status[round_] = static_cast<int>(Whole(event, kInputFacts[i].value_name));
    }
}

// A raised event opens a bar and a cleared one closes it. open.raised finds the bar by alarm id in
// between, so an alarm can be open only once; one that does not clear keeps its bar open.
void TimelineBuilder::OnAlarm(DeviceTimeline& device, std::size_t index, const EventFields& event) {
    const std::string state = Text(event, "state");
    const std::string alarm_id = Text(event, "alarmId");
    const std::size_t input = InputOfAlarm(alarm_id);
    OpenAlarms& open = open_[index];
    const auto detail = [&]() -> std::string {
        // A delay line explains an alarm only in its own round; one from an earlier round belongs
        // to an earlier change.
        if (input == kTimelineInputs || open.detail_round != round_) return std::string();
        return open.delay_detail[input];
    };
    auto raised = open.raised.find(alarm_id);
    if (state == "raised") {
        if (raised != open.raised.end()) {
            Unusable("alarm " + alarm_id + " is raised again without being cleared");
        }
        std::vector<AlarmBar>& bars =
            input == kTimelineInputs ? device.other_alarms : device.inputs[input].alarms;
        AlarmBar bar;
        bar.raised = round_;
        bar.alarm_id = alarm_id;
        bar.raised_detail = detail();
        bars.push_back(std::move(bar));
        // Kept as vector and index, not as a pointer to the bar: a later push_back may move the
        // bars.
        open.raised[alarm_id] = {&bars, bars.size() - 1};
    } else if (state == "cleared") {
        if (raised == open.raised.end())
            Unusable("alarm " + alarm_id + " clears but was not raised");
        AlarmBar& bar = (*raised->second.first)[raised->second.second];
        bar.cleared = round_;
        bar.cleared_detail = detail();
        open.raised.erase(raised);
    } else {
        Unusable("the alarm event's \"state\" is neither raised nor cleared");
    }
}

void TimelineBuilder::OnCall(const EventFields& event) {
    const Json::Value& fault = event.Value()["fault"];
    if (!fault.isNull() && !fault.isBool())
        Unusable("the call event's \"fault\" is not true or false");
    const std::string op = Text(event, "op");
    // A call of no device (get_ttime) shows on every device.
    const bool any_device = event.Value()["dataId"].isNull();
    const std::size_t index = any_device ? 0 : DeviceIndex(event);
    // Done before the return for calls without a fault, as these also show whose the waiting lines
    // are.
    if (!any_device) TakePluginLines(timeline_.devices[index], index);
    // A missing "fault" is null, which counts as false.
    if (!fault.asBool()) return;
    for (std::size_t i = 0; i < timeline_.devices.size(); ++i) {
        if (any_device || i == index)
            timeline_.devices[i].failed_calls.push_back({round_, op + " threw", op + " threw"});
    }
}

void TimelineBuilder::OnNote(const EventFields& event) {
    // "DI 4 is read while nothing sets it; it reads 1 (--di-default)": the
    // level that channel reads from this round on.
    int channel = 0;
    int level = 0;
    const std::string message = Text(event, "message");
    // The wording of RunState::NoteUnsetChannel. Any other note, such as one about an old cache
    // record, does not give both numbers and is ignored.
    if (std::sscanf(message.c_str(), "DI %d is read while nothing sets it; it reads %d", &channel,
                    &level) != 2) {
        return;
    }
    // Kept for the rounds to come. The running round already has its entry, so the loop below
    // fills that in, but only where no level is known.
    default_levels_[channel] = level;
    for (DeviceTimeline& device : timeline_.devices) {
        for (InputTrack& input : device.inputs) {
            if (input.settings.channel == channel && input.levels[round_] == kUnknown) {
                input.levels[round_] = level;
            }
        }
    }
}

void TimelineBuilder::OnStop(const EventFields& event) {
    stopped_ = true;
    // No device event can follow to claim these lines.
    pending_.clear();
    timeline_.stop_reason = Text(event, "reason");
    if (timeline_.stop_reason == "failed") {
        // The error text is required for this reason only; RunDevices sends it along with
        // "failed".
        timeline_.failure = RoundMark{round_, "run failed", Text(event, "error")};
    }
}

// Gives all waiting lines to one device, the one whose event has just arrived.
void TimelineBuilder::TakePluginLines(DeviceTimeline& device, std::size_t index) {
    OpenAlarms& open = open_[index];
    for (const PluginLine& line : pending_) {
        // The sample is what the plug-in says it read, so it replaces the level taken from the
        // round event or a note.
        if (line.sample) device.inputs[line.sample->input].levels[round_] = line.sample->level;
        if (!line.delay) continue;
        const DelayLine& delay = *line.delay;
        // The first delay line of this device in the round clears the old details, so that an
        // input without a line now does not show an earlier round's.
        if (open.detail_round != round_) {
            open.delay_detail = {};
            open.detail_round = round_;
        }
        open.delay_detail[delay.input] = delay.detail;
        if (delay.kind == DelayLine::kAlarmAbsorbed || delay.kind == DelayLine::kRecoveryAbsorbed) {
            device.inputs[delay.input].absorbed.push_back(AbsorbedMark(delay));
        }
    }
    // The next device must not get the same lines again.
    pending_.clear();
}

RoundMark TimelineBuilder::AbsorbedMark(const DelayLine& delay) const {
    // "after 0 s": first and last read in the same round, the one before
    // this, which the rounds tell better than a time of no length.
    const std::optional<std::string> seen = delay.elapsed == 0 && round_ > 0
                                                ? SeenInOneRound(round_ - 1, timeline_.period)
                                                : std::nullopt;
    if (!seen) return {round_, delay.detail, delay.detail};
    const std::string label =
        std::string(delay.kind == DelayLine::kAlarmAbsorbed ? "alarm" : "recovery") +
        " absorbed: " + *seen;
    return {round_, label, label + " (the plug-in: " + delay.detail + ")"};
}

// The index serves both timeline_.devices and open_, which OnStart gives the same size.
std::size_t TimelineBuilder::DeviceIndex(const EventFields& event) const {
    const unsigned data_id = Whole(event, "dataId");
    auto found = index_of_.find(data_id);
    if (found == index_of_.end()) {
        Unusable("data id " + std::to_string(data_id) + " is not a device of the start event");
    }
    return found->second;
}
