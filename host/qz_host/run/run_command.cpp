#include "host/qz_host/run/run_command.h"

#include <unistd.h>

#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "host/qz_host/run/cache_file.h"
#include "host/qz_host/run/configuration.h"
#include "host/qz_host/run/device_setup.h"
#include "host/qz_host/run/di_inputs.h"
#include "host/qz_host/run/errors.h"
#include "host/qz_host/run/plugin_library.h"
#include "host/qz_host/run/record_decoding.h"
#include "host/qz_host/run/round_pacing.h"
#include "host/qz_host/run/scenario.h"
#include "host/qz_host/run/stop_signals.h"
#include "host/runtime/host_runtime.h"
#include "host/streams/cout_redirect.h"

namespace {

using qz::host::Operation;

// An event, or a line the plug-in wrote, kept back for a while.
struct HeldOutput {
    Json::Value event;        // null for a plug-in line
    std::string plugin_text;  // the line, with its end
};

// Keeps what the plug-in writes to std::cout as lines among the held events,
// so that they come out in the order in which they happened.
class HoldingLineBuffer : public std::streambuf {
public:
    explicit HoldingLineBuffer(std::vector<HeldOutput>& held) : held_(held) {}
    // A line that has no end yet.
    void Finish() {
        if (!line_.empty()) held_.push_back(HeldOutput{Json::Value(), line_});
        line_.clear();
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (line_.back() == '\n') Finish();
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
        return count;
    }

private:
    std::vector<HeldOutput>& held_;
    std::string line_;
};

// What the host's observers need while rounds run.
struct RunState {
    explicit RunState(EventSink& sink) : events(sink) {}

    EventSink& events;
    bool all_calls = false;
    int di_default = kDefaultDiLevel;
    std::set<int> di_set;    // channels that the scenario or --di has set
    std::set<int> di_noted;  // channels read while unset, already noted
    // Devices whose published record was not of the decoded layout, noted.
    std::set<const VQTVDevice*> length_noted;
    unsigned round = 0;
    std::map<const VQTVDevice*, unsigned> data_ids;
    // The record each device published in the running round.
    std::map<const VQTVDevice*, std::vector<unsigned char>> published;
    // While set, the events of host calls wait here, beside the plug-in's
    // lines: those that a cached record causes follow the line about the
    // cache, in the order in which they happened.
    std::vector<HeldOutput>* held = nullptr;

    void Emit(const Json::Value& event) {
        if (held != nullptr) {
            held->push_back(HeldOutput{event, std::string()});
        } else {
            events.Emit(event);
        }
    }

    void Release(const std::vector<HeldOutput>& outputs) {
        for (const HeldOutput& output : outputs) {
            if (output.event.isNull()) {
                std::cout << output.plugin_text << std::flush;
            } else {
                events.Emit(output.event);
            }
        }
    }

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
        if (di_set.count(channel) != 0 || !di_noted.insert(channel).second) return;
        Json::Value event = Event("note", call.device);
        event["message"] = "DI " + std::to_string(channel) +
                           " is read while nothing sets it; it reads " +
                           std::to_string(di_default) + " (--di-default)";
        Emit(event);
    }

    void OnCall(const qz::host::HostCall& call) {
        if (call.operation == Operation::kReadDi) NoteUnsetChannel(call);
        // A call that threw is shown without --calls too: the round's end
        // depends on it.
        if (all_calls || call.threw) {
            Json::Value event = Event("call", call.device);
            event["op"] = call.op;
            event["args"] = Json::Value(Json::arrayValue);
            for (const std::string& arg : call.args) event["args"].append(arg);
            if (call.threw) event["fault"] = true;
            Emit(event);
        }
        // A record whose SendSP threw was not published, a history whose
        // save threw was not saved.
        if (call.threw) return;
        if (call.operation == Operation::kSendSP ||
            call.operation == Operation::kSaveDeviceHistory) {
            const bool publish = call.operation == Operation::kSendSP;
            Json::Value event = Event(publish ? "record" : "history", call.device);
            if (publish) {
                event["typeId"] = std::atoi(call.args.at(qz::host::arg::send_sp::kTypeId).c_str());
            }
            // Said once per device, before the first record it concerns.
            const std::string problem = RecordLengthProblem(call.bytes.size());
            if (publish && !problem.empty() && length_noted.insert(call.device).second) {
                Json::Value note = Event("note", call.device);
                note["message"] = problem;
                Emit(note);
            }
            DecodeRecord(call.bytes, event);
            Emit(event);
            if (publish) published[call.device] = call.bytes;
        }
    }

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

std::string CachePath(const RunOptions& options, std::size_t device_count, unsigned data_id) {
    if (options.cache.empty()) return std::string();
    return device_count == 1 ? options.cache : options.cache + "." + std::to_string(data_id);
}

[[noreturn]] void RoundFailed(const HostedDevice& hosted, const std::string& what,
                              const std::string& message) {
    throw HostError(kExitRoundFailed, "device " + std::to_string(hosted.config.data_id) + ": " +
                                          what + " failed: " + message);
}

constexpr const char* kNotAStdException = "an exception that is not a std::exception";

// A value query refuses with std::out_of_range; anything else that it
// throws ends the run as a failed round.
void ReportValues(RunState& state, const HostedDevice& hosted) {
    Json::Value event = state.Event("values", hosted.device.get());
    event["values"] = Json::Value(Json::objectValue);
    for (const InputFacts& input : kInputFacts) {
        const char* name = input.value_name;
        const std::string query =
            std::string("Get_Value(") + name + ") after round " + std::to_string(state.round);
        try {
            event["values"][name] = hosted.device->Get_Value(0, name);
        } catch (const std::out_of_range& refusal) {
            event["refused"][name] = refusal.what();
        } catch (const std::exception& error) {
            RoundFailed(hosted, query, error.what());
        } catch (...) {
            RoundFailed(hosted, query, kNotAStdException);
        }
    }
    state.events.Emit(event);
}

void EmitCache(RunState& state, Json::Value event, const char* status, const std::string& message) {
    event["status"] = status;
    event["message"] = message;
    state.events.Emit(event);
}

void EmitNote(RunState& state, const HostedDevice& hosted, const std::string& message) {
    Json::Value note = state.Event("note", hosted.device.get());
    note["message"] = message;
    state.events.Emit(note);
}

// A record that is old, in the future or stamped with no time is taken all
// the same: the device's values are the contacts' last known states.
void NoteRecordTime(RunState& state, const HostedDevice& hosted, const CacheFile& cache,
                    const std::vector<unsigned char>& bytes, unsigned long max_age) {
    const RecordStamp stamp = ReadRecordStamp(bytes);
    const std::string about = "cache " + cache.path() + ": its record ";
    const char* taken = "; taking it all the same";
    if (stamp.kind == RecordStamp::kInvalid) {
        EmitNote(state, hosted,
                 about + "is stamped " + stamp.text + ", which is not a valid time" + taken);
        return;
    }
    if (stamp.kind != RecordStamp::kTime) return;
    const double age = std::difftime(std::time(nullptr), stamp.time);
    // Stamps and the clock read here count whole seconds, and two processes
    // can read the second's turn apart: a stamp this close ahead is now.
    constexpr double kSameMomentSeconds = 2;
    if (age < -kSameMomentSeconds) {
        EmitNote(state, hosted,
                 about + "is stamped " + stamp.text + ", which lies in the future" + taken);
    } else if (age > static_cast<double>(max_age)) {
        EmitNote(
            state, hosted,
            about + "is older than " + std::to_string(max_age) + " s (--cache-max-age)" + taken);
    }
}

// Hands the cached record to the device, which completes a round with it.
// A record that this device cannot have written is not handed over.
// Returns false when the cache cannot be used as one (not a regular file).
bool LoadCache(RunState& state, HostedDevice& hosted, const CacheFile& cache_file,
               unsigned long max_age) {
    const CacheContents cache = cache_file.Read();
    Json::Value event = state.Event("cache", hosted.device.get());
    event["file"] = cache_file.path();
    if (cache.status == CacheContents::kMissing) {
        EmitCache(state, event, "missing", "no such file yet; starting without a cached record");
        return true;
    }
    if (cache.status == CacheContents::kNotRegular) {
        EmitCache(state, event, "not a file", cache.problem + "; running without a cache");
        return false;
    }
    if (cache.status == CacheContents::kUnreadable) {
        EmitCache(state, event, "unreadable",
                  "cannot read it (" + cache.problem + "); starting without it");
        return true;
    }
    event["length"] = static_cast<Json::UInt>(cache.bytes.size());
    const std::string problem = CachedRecordProblem(cache.bytes, hosted.config.data_id);
    if (!problem.empty()) {
        EmitCache(state, event, "foreign", problem + "; starting without it");
        return true;
    }
    NoteRecordTime(state, hosted, cache_file, cache.bytes, max_age);
    state.published.erase(hosted.device.get());
    bool taken = false;
    std::optional<std::string> failure;
    std::vector<HeldOutput> caused;
    {
        state.held = &caused;
        HoldingLineBuffer plugin_lines(caused);
        const qz::streams::CoutRedirect redirect(&plugin_lines);
        try {
            taken = hosted.device->LoadFromCache(cache.bytes.data(),
                                                 static_cast<int>(cache.bytes.size()));
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = kNotAStdException;
        }
        state.held = nullptr;
        plugin_lines.Finish();
    }
    if (failure) {
        state.Release(caused);
        RoundFailed(hosted, "loading the cached record", *failure);
    }
    EmitCache(state, event, taken ? "loaded" : "refused",
              taken ? "the device took the cached record (" + std::to_string(cache.bytes.size()) +
                          " bytes)"
                    : "the device refused it: " + std::to_string(cache.bytes.size()) +
                          " bytes are not one record; starting without it");
    state.Release(caused);
    if (taken && state.published.count(hosted.device.get()) != 0) {
        cache_file.Write(state.published[hosted.device.get()]);
    }
    ReportValues(state, hosted);
    return true;
}

// The working directory, where the threshold files are looked up; one that
// was removed cannot be named, and no file is found below it.
std::string WorkingDirectory() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    if (error) {
        throw HostError(kExitUsage, "cannot get the working directory: " + error.message());
    }
    return path.string();
}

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
int RunUntilStopped(const RunOptions& options, const std::string& plugin_path, EventSink& events,
                    unsigned& rounds, bool& started) {
    const std::vector<DeviceConfig> configs = LoadConfiguration(options.config);
    // Each cache is this run's before anything else happens: a second run on
    // it stops here.
    std::vector<std::unique_ptr<CacheFile>> caches;
    for (const DeviceConfig& config : configs) {
        const std::string path = CachePath(options, configs.size(), config.data_id);
        caches.push_back(path.empty() ? nullptr : std::make_unique<CacheFile>(path));
    }
    std::optional<Scenario> scenario;
    if (!options.scenario.empty()) scenario = ReadScenario(options.scenario);
    DiInputs inputs(scenario ? &*scenario : nullptr, options.di);
    const double period = options.period.value_or(1.0);
    RoundPacing pacing(period, options.step);
    const PluginLibrary plugin(plugin_path);

    std::optional<unsigned long> limit = options.rounds;
    if (!limit && scenario) limit = scenario->length;

    RunState state(events);
    state.all_calls = options.calls;
    state.di_default = options.di_default.value_or(kDefaultDiLevel);
    qz::host::SetDefaultDiLevel(state.di_default);
    Json::Value start(Json::objectValue);
    start["event"] = "start";
    start["plugin"] = plugin.path();
    start["workdir"] = WorkingDirectory();
    start["devices"] = Json::Value(Json::arrayValue);
    for (const DeviceConfig& config : configs) start["devices"].append(config.data_id);
    start["period"] = options.step ? Json::Value() : Json::Value(period);
    start["rounds"] = limit ? Json::Value(static_cast<Json::UInt64>(*limit)) : Json::Value();
    events.Emit(start);
    started = true;

    Observing observing(state);
    for (const FaultArgument& fault : options.faults) {
        qz::host::FailNext(fault.operation, fault.skip);
    }
    std::vector<HostedDevice> devices;
    for (const DeviceConfig& config : configs) {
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
    std::map<const HostedDevice*, const CacheFile*> cache_files;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (caches[i] == nullptr) continue;
        const unsigned long max_age = options.cache_max_age.value_or(kDefaultCacheMaxAge);
        if (LoadCache(state, devices[i], *caches[i], max_age)) {
            cache_files[&devices[i]] = caches[i].get();
        }
    }

    // Stepping at a terminal, say what Enter does.
    const bool prompt = options.step && isatty(STDIN_FILENO) == 1;
    std::string reason;
    for (;;) {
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
        for (const auto& [channel, level] : levels) {
            qz::host::SetDiLevel(channel, level);
            state.di_set.insert(channel);
            round["di"][std::to_string(channel)] = level;
        }
        events.Emit(round);
        for (HostedDevice& hosted : devices) {
            state.published.erase(hosted.device.get());
            try {
                hosted.device->process(0, false);
            } catch (const std::exception& error) {
                RoundFailed(hosted, "round " + std::to_string(state.round), error.what());
            } catch (...) {
                RoundFailed(hosted, "round " + std::to_string(state.round), kNotAStdException);
            }
            auto cache = cache_files.find(&hosted);
            auto record = state.published.find(hosted.device.get());
            if (cache != cache_files.end() && record != state.published.end()) {
                cache->second->Write(record->second);
            }
            ReportValues(state, hosted);
        }
        rounds = state.round;
    }
    EmitStop(events, state.round, reason);
    return kExitOk;
}

}  // namespace

int RunDevices(const RunOptions& options, const std::string& plugin_path, EventSink& events) {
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
