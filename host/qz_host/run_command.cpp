/*
 * Runs a plug-in's devices round by round and reports what they do as JSON events. RunDevices
 * wraps RunUntilStopped, which reads the configuration, announces the start, sets up the devices,
 * offers them their cached records and then loops: wait, set the DI levels, process each device,
 * store its record, report its values. RunState is shared by all of this: the host's observers
 * write events and published records into it while a device call runs, and the loop reads the
 * records afterwards. The observers must therefore be in place before the first device is set up.
 */
#include "host/qz_host/run_command.h"

#include <unistd.h>

#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "host/host_runtime.h"
#include "host/qz_host/cache_file.h"
#include "host/qz_host/configuration.h"
#include "host/qz_host/device_setup.h"
#include "host/qz_host/di_inputs.h"
#include "host/qz_host/errors.h"
#include "host/qz_host/plugin_library.h"
#include "host/qz_host/record_decoding.h"
#include "host/qz_host/round_pacing.h"
#include "host/qz_host/scenario.h"
#include "host/qz_host/stop_signals.h"

namespace {

// What the host's observers need while rounds run.
struct RunState {
    explicit RunState(EventSink& sink) : events(sink) {}

    EventSink& events;
    // With this set, a host call gets a plain call event besides the note, record or history event
    // it may cause.
    bool all_calls = false;
    int di_default = kDefaultDiLevel;
    std::set<int> di_set;    // channels that the scenario or --di has set
    std::set<int> di_noted;  // channels read while unset, already noted
    unsigned round = 0;
    // Filled by the callback given to SetUpDevice. A device that is not in here yet gets a null
    // dataId in its events.
    std::map<const VQTVDevice*, unsigned> data_ids;
    // The record each device published in the running round.
    std::map<const VQTVDevice*, std::vector<unsigned char>> published;
    // While set, the events of host calls wait here: those that a cached
    // record causes follow the line about the cache.
    std::vector<Json::Value>* held = nullptr;

    // For events made inside the observers. The round loop and the cache code write to `events`
    // directly, so their lines go out even while `held` is set.
    void Emit(const Json::Value& event) {
        if (held != nullptr) {
            held->push_back(event);
        } else {
            events.Emit(event);
        }
    }

    // The members that device events share. Callers whose event is about the whole run pass a null
    // device and remove the null dataId afterwards.
    Json::Value Event(const char* kind, const VQTVDevice* device) const {
        Json::Value event(Json::objectValue);
        event["event"] = kind;
        event["round"] = round;
        auto it = data_ids.find(device);
        event["dataId"] = it == data_ids.end() ? Json::Value() : Json::Value(it->second);
        return event;
    }

    // A device that reads a channel nothing sets gets the default level;
    // say so once per channel, as it may raise an alarm.
    void NoteUnsetChannel(const qz::host::HostCall& call) {
        const int channel = std::atoi(call.args.at(qz::host::arg::read_di::kChannel).c_str());
        // The insert runs only for an unset channel and reports false on a repeat, so a channel
        // read in ten rounds gives one note.
        if (di_set.count(channel) != 0 || !di_noted.insert(channel).second) return;
        Json::Value event = Event("note", call.device);
        // TimelineBuilder::OnNote takes the channel and the level out of this wording with sscanf,
        // so the two texts must change together.
        event["message"] = "DI " + std::to_string(channel) +
                           " is read while nothing sets it; it reads " +
                           std::to_string(di_default) + " (--di-default)";
        Emit(event);
    }

    // Runs inside the device's own call, so the events keep the order of the calls. A call event
    // precedes the record or history event made from the same call.
    void OnCall(const qz::host::HostCall& call) {
        if (call.op == qz::host::op::kReadDi) NoteUnsetChannel(call);
        if (all_calls) {
            Json::Value event = Event("call", call.device);
            event["op"] = call.op;
            event["args"] = Json::Value(Json::arrayValue);
            for (const std::string& arg : call.args) event["args"].append(arg);
            Emit(event);
        }
        if (call.op == qz::host::op::kSendSP || call.op == qz::host::op::kSaveDeviceHistory) {
            // Both operations carry a record in their bytes, but only a sent one counts as
            // published: a history save does not reach the cache file.
            const bool publish = call.op == qz::host::op::kSendSP;
            Json::Value event = Event(publish ? "record" : "history", call.device);
            if (publish) event["typeId"] = std::atoi(call.args.at(0).c_str());
            DecodeRecord(call.bytes, event);
            Emit(event);
            // A device that sends twice in a round keeps the later record.
            if (publish) published[call.device] = call.bytes;
        }
    }

    // TimelineBuilder::OnAlarm pairs these events by alarmId and accepts no state but the two
    // words used here.
    void OnAlarm(const qz::host::AlarmEvent& alarm) {
        Json::Value event = Event("alarm", alarm.device);
        event["state"] = alarm.raised ? "raised" : "cleared";
        event["signalId"] = alarm.signal_id;
        event["alarmId"] = alarm.alarm_id;
        event["name"] = alarm.text;
        event["description"] = alarm.description;
        event["level"] = alarm.level;
        Emit(event);
    }
};

// Unsets the observers however the run ends.
struct Observing {
    // Both lambdas hold a reference to `state`, so this object must be destroyed before it.
    // RunUntilStopped declares it after the state for that reason.
    explicit Observing(RunState& state) {
        qz::host::SetRecording(false);
        qz::host::SetCallObserver([&state](const qz::host::HostCall& c) { state.OnCall(c); });
        qz::host::SetAlarmObserver([&state](const qz::host::AlarmEvent& a) { state.OnAlarm(a); });
    }
    ~Observing() {
        qz::host::SetCallObserver(nullptr);
        qz::host::SetAlarmObserver(nullptr);
    }
};

// One device uses the path as given. Several get their data id appended so that they do not share
// a file: "c.bin" becomes "c.bin.7" for data id 7. Empty when no cache is asked for.
std::string CachePath(const Options& options, std::size_t device_count, unsigned data_id) {
    if (options.cache.empty()) return std::string();
    return device_count == 1 ? options.cache : options.cache + "." + std::to_string(data_id);
}

// Asks for each input's value by name. A name refused with std::out_of_range is listed with its
// reason under "refused", a member that is there only when something was refused; another
// exception leaves this function.
void ReportValues(RunState& state, const HostedDevice& hosted) {
    Json::Value event = state.Event("values", hosted.device.get());
    event["values"] = Json::Value(Json::objectValue);
    for (const InputFacts& input : kInputFacts) {
        const char* name = input.value_name;
        try {
            // The right side of an assignment is evaluated first, so a name that throws leaves no
            // null entry under "values".
            event["values"][name] = hosted.device->Get_Value(0, name);
        } catch (const std::out_of_range& refusal) {
            event["refused"][name] = refusal.what();
        }
    }
    state.events.Emit(event);
}

// Ends the run for one device's failure, as in "device 7: round 3 failed: ...". RunDevices writes
// the stop event for it and passes the error on.
[[noreturn]] void RoundFailed(const HostedDevice& hosted, const std::string& what,
                              const std::string& message) {
    throw HostError(kExitRoundFailed, "device " + std::to_string(hosted.config.data_id) + ": " +
                                          what + " failed: " + message);
}

// Takes the event by value, so the caller's own stays without status and message.
void EmitCache(RunState& state, Json::Value event, const char* status, const std::string& message) {
    event["status"] = status;
    event["message"] = message;
    state.events.Emit(event);
}

// Hands the cached record to the device, which completes a round with it.
// A record that this device cannot have written is not handed over.
// Returns false when the cache cannot be used as one (not a regular file).
bool LoadCache(RunState& state, HostedDevice& hosted, const std::string& path,
               unsigned long max_age) {
    RemoveStaleTemporary(path);
    const CacheContents cache = ReadCacheFile(path);
    Json::Value event = state.Event("cache", hosted.device.get());
    event["file"] = path;
    if (cache.status == CacheContents::kMissing) {
        EmitCache(state, event, "missing", "no such file yet; starting without a cached record");
        // True keeps the path in use: the first record the device publishes is then written there.
        return true;
    }
    if (cache.status == CacheContents::kNotRegular) {
        EmitCache(state, event, "not a file", cache.problem + "; running without a cache");
        // False makes the caller leave the path out of cache_paths, so no round writes to it.
        return false;
    }
    if (cache.status == CacheContents::kUnreadable) {
        EmitCache(state, event, "unreadable",
                  "cannot read it (" + cache.problem + "); starting without it");
        return true;
    }
    // Only from here on are there bytes to count; the events for a missing, irregular or
    // unreadable file have no length.
    event["length"] = static_cast<Json::UInt>(cache.bytes.size());
    const std::string problem = CachedRecordProblem(cache.bytes, hosted.config.data_id);
    if (!problem.empty()) {
        EmitCache(state, event, "foreign", problem + "; starting without it");
        // The record is skipped but the path stays in use, so the next published record goes to
        // it.
        return true;
    }
    const std::optional<std::time_t> stamp = RecordTime(cache.bytes);
    // Age only causes a note. With a limit of 3600 s, a record of 3601 s is noted and still
    // loaded; one without a time, or with a time ahead of the clock, gets no note.
    if (stamp && std::difftime(std::time(nullptr), *stamp) > static_cast<double>(max_age)) {
        Json::Value note = state.Event("note", hosted.device.get());
        note["message"] = "cache " + path + ": its record is older than " +
                          std::to_string(max_age) + " s (--cache-max-age); taking it all the same";
        state.events.Emit(note);
    }
    // A record found after the load must come from the load itself, not from an earlier call
    // during set-up.
    state.published.erase(hosted.device.get());
    bool taken = false;
    std::vector<Json::Value> caused;
    // Points at a local vector, so it has to be reset on the way out, both after a normal load and
    // after a failed one.
    state.held = &caused;
    try {
        taken =
            hosted.device->LoadFromCache(cache.bytes.data(), static_cast<int>(cache.bytes.size()));
    } catch (const std::exception& error) {
        // Stop holding first, then let the held events out: they show how far the device got
        // before the error that RoundFailed throws.
        state.held = nullptr;
        for (const Json::Value& event : caused) state.events.Emit(event);
        RoundFailed(hosted, "loading the cached record", error.what());
    }
    state.held = nullptr;
    // The line about the cache goes out before the events that the load caused, whichever way the
    // device decided.
    EmitCache(state, event, taken ? "loaded" : "refused",
              taken ? "the device took the cached record (" + std::to_string(cache.bytes.size()) +
                          " bytes)"
                    : "the device refused it: " + std::to_string(cache.bytes.size()) +
                          " bytes are not one record; starting without it");
    for (const Json::Value& event : caused) state.events.Emit(event);
    // What is written back is the record the device published from the cached one. A device that
    // took the cache without publishing leaves the file as it was.
    if (taken && state.published.count(hosted.device.get()) != 0) {
        WriteCacheFile(path, state.published[hosted.device.get()]);
    }
    ReportValues(state, hosted);
    return true;
}

// Built without RunState::Event, as RunDevices may need it before any state exists. `error` is
// added only when there is one.
void EmitStop(EventSink& events, unsigned rounds, const std::string& reason,
              const std::string& error = std::string()) {
    Json::Value stop(Json::objectValue);
    stop["event"] = "stop";
    stop["rounds"] = rounds;
    stop["reason"] = reason;
    if (!error.empty()) stop["error"] = error;
    events.Emit(stop);
}

}  // namespace

namespace {

// `rounds` counts the rounds completed and `started` says whether the start
// event went out, for the stop event of a run that ends early.
int RunUntilStopped(const Options& options, const std::string& plugin_path, EventSink& events,
                    unsigned& rounds, bool& started) {
    // Errors up to the start event leave `started` false, so RunDevices rethrows them without a
    // stop event.
    const std::vector<DeviceConfig> configs = LoadConfiguration(options.config);
    std::optional<Scenario> scenario;
    if (!options.scenario.empty()) scenario = ReadScenario(options.scenario);
    DiInputs inputs(scenario ? &*scenario : nullptr, options.di);
    const double period = options.period.value_or(1.0);
    RoundPacing pacing(period, options.step);
    // Declared before the devices, so that it is destroyed after them.
    const PluginLibrary plugin(plugin_path);

    // An explicit number of rounds wins over the scenario's length. With neither, only a signal,
    // the end of input or a failure ends the run.
    std::optional<unsigned long> limit = options.rounds;
    if (!limit && scenario) limit = scenario->length;

    RunState state(events);
    state.all_calls = options.calls;
    state.di_default = options.di_default.value_or(kDefaultDiLevel);
    // The same level as in the state, so that the note about an unset channel tells what the
    // device really reads.
    qz::host::SetDefaultDiLevel(state.di_default);
    Json::Value start(Json::objectValue);
    start["event"] = "start";
    start["plugin"] = plugin.path();
    start["workdir"] = std::filesystem::current_path().string();
    start["devices"] = Json::Value(Json::arrayValue);
    for (const DeviceConfig& config : configs) start["devices"].append(config.data_id);
    // Null when stepping, as no clock paces the rounds then.
    start["period"] = options.step ? Json::Value() : Json::Value(period);
    start["rounds"] = limit ? Json::Value(static_cast<Json::UInt64>(*limit)) : Json::Value();
    events.Emit(start);
    started = true;

    Observing observing(state);
    // Done before any device is set up, so that calls made during set-up can fail too.
    for (const FaultArgument& fault : options.faults) {
        qz::host::FailNext(fault.operation, fault.skip);
    }
    std::vector<HostedDevice> devices;
    for (const DeviceConfig& config : configs) {
        // The data id is filed under the device's address when the callback runs, so that events
        // the device causes from then on carry it.
        devices.push_back(SetUpDevice(plugin, config, [&state, &config](const VQTVDevice& d) {
            state.data_ids[&d] = config.data_id;
        }));
        Json::Value event = state.Event("init", devices.back().device.get());
        event["deviceType"] = devices.back().device->DeviceType();
        event["result"] = devices.back().init_setting_result;
        event["settings"] = config.settings;
        events.Emit(event);
    }
    // Devices whose cache is no file to keep a record in run without one.
    std::map<const HostedDevice*, std::string> cache_paths;
    // The vector must not grow from here on: cache_paths uses the addresses of its elements as
    // keys.
    for (HostedDevice& hosted : devices) {
        const std::string path = CachePath(options, devices.size(), hosted.config.data_id);
        if (path.empty()) continue;
        if (LoadCache(state, hosted, path, options.cache_max_age.value_or(kDefaultCacheMaxAge)))
            cache_paths[&hosted] = path;
    }

    // Stepping at a terminal, say what Enter does.
    const bool prompt = options.step && isatty(STDIN_FILENO) == 1;
    std::string reason;
    for (;;) {
        // Checked before the wait, so a run of three rounds ends right after the third and a limit
        // of 0 runs none.
        if (limit && state.round >= *limit) {
            reason = options.rounds ? "rounds" : "scenario";
            break;
        }
        if (prompt) {
            std::cerr << "qz-host: press Enter for round " << state.round + 1
                      << " (Ctrl-D or Ctrl-C ends)" << std::endl;
        }
        const RoundPacing::Wake wake = pacing.WaitForNextRound();
        if (wake == RoundPacing::Wake::kSignal) {
            reason = pacing.SignalName();
            break;
        }
        if (wake == RoundPacing::Wake::kEndOfInput) {
            reason = "end of input";
            break;
        }
        // Raised before the levels are read, so that notes about them carry the number of the
        // coming round although they precede its round event. TimelineBuilder::OnEvent allows for
        // that order.
        ++state.round;
        std::vector<std::string> notes;
        const std::map<int, int>& levels = inputs.LevelsFor(state.round, notes);
        for (const std::string& note : notes) {
            Json::Value event = state.Event("note", nullptr);
            event.removeMember("dataId");
            event["message"] = note;
            events.Emit(event);
        }
        Json::Value round = state.Event("round", nullptr);
        round.removeMember("dataId");
        round["di"] = Json::Value(Json::objectValue);
        // All levels are set before the first device runs, so that the devices of a round see the
        // same inputs. Channels entered in di_set no longer cause a note.
        for (const auto& [channel, level] : levels) {
            qz::host::SetDiLevel(channel, level);
            state.di_set.insert(channel);
            round["di"][std::to_string(channel)] = level;
        }
        events.Emit(round);
        for (HostedDevice& hosted : devices) {
            // Forget the last round's record, so that only one published in this round is written
            // to the cache.
            state.published.erase(hosted.device.get());
            try {
                hosted.device->process(0, false);
            } catch (const std::exception& error) {
                // The first failure ends the run: devices later in the list are not processed in
                // this round.
                RoundFailed(hosted, "round " + std::to_string(state.round), error.what());
            } catch (...) {
                RoundFailed(hosted, "round " + std::to_string(state.round),
                            "an exception that is not a std::exception");
            }
            auto path = cache_paths.find(&hosted);
            auto record = state.published.find(hosted.device.get());
            // A round without a published record leaves the cache file as it is.
            if (path != cache_paths.end() && record != state.published.end()) {
                WriteCacheFile(path->second, record->second);
            }
            ReportValues(state, hosted);
        }
        // Set only when every device has finished the round, so a failure in round 5 gives a stop
        // event with 4 rounds.
        rounds = state.round;
    }
    EmitStop(events, state.round, reason);
    return kExitOk;
}

}  // namespace

// Decides how a run's end is told. A signal during a wait is a normal end and gets a stop event
// even before any start event, which TimelineBuilder::OnEvent accepts. A HostError is passed on to
// the caller after its stop event.
int RunDevices(const Options& options, const std::string& plugin_path, EventSink& events) {
    unsigned rounds = 0;
    bool started = false;
    try {
        return RunUntilStopped(options, plugin_path, events, rounds, started);
    } catch (const StopRequested&) {
        // A signal ended a wait: at start-up, or for a FIFO's bytes.
        EmitStop(events, rounds, StopSignalName());
        return kExitOk;
    } catch (const HostError& error) {
        // Whatever reads the events of a run learns how it ended; output
        // that is lost cannot be told.
        if (started && error.code() != kExitOutputLost) {
            EmitStop(events, rounds, "failed", error.what());
        }
        throw;
    }
}
