#include "host/qz_host/run_command.h"

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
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

namespace {

// What the host's observers need while rounds run.
struct RunState {
    explicit RunState(EventSink& sink) : events(sink) {}

    EventSink& events;
    bool all_calls = false;
    unsigned round = 0;
    std::map<const VQTVDevice*, unsigned> data_ids;
    // The record each device published in the running round.
    std::map<const VQTVDevice*, std::vector<unsigned char>> published;

    Json::Value Event(const char* kind, const VQTVDevice* device) const {
        Json::Value event(Json::objectValue);
        event["event"] = kind;
        event["round"] = round;
        auto it = data_ids.find(device);
        event["dataId"] = it == data_ids.end() ? Json::Value() : Json::Value(it->second);
        return event;
    }

    void OnCall(const qz::host::HostCall& call) {
        if (all_calls) {
            Json::Value event = Event("call", call.device);
            event["op"] = call.op;
            event["args"] = Json::Value(Json::arrayValue);
            for (const std::string& arg : call.args) event["args"].append(arg);
            events.Emit(event);
        }
        if (call.op == "SendSP" || call.op == "SaveDeviceHistory") {
            const bool publish = call.op == "SendSP";
            Json::Value event = Event(publish ? "record" : "history", call.device);
            if (publish) event["typeId"] = std::atoi(call.args.at(0).c_str());
            DecodeRecord(call.bytes, event);
            events.Emit(event);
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
        events.Emit(event);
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

std::string CachePath(const Options& options, std::size_t device_count, unsigned data_id) {
    if (options.cache.empty()) return std::string();
    return device_count == 1 ? options.cache : options.cache + "." + std::to_string(data_id);
}

void ReportValues(RunState& state, const HostedDevice& hosted) {
    Json::Value event = state.Event("values", hosted.device.get());
    event["values"] = Json::Value(Json::objectValue);
    for (const InputFacts& input : kInputFacts) {
        const char* name = input.value_name;
        try {
            event["values"][name] = hosted.device->Get_Value(0, name);
        } catch (const std::out_of_range& refusal) {
            event["refused"][name] = refusal.what();
        }
    }
    state.events.Emit(event);
}

[[noreturn]] void RoundFailed(const HostedDevice& hosted, const std::string& what,
                              const std::string& message) {
    throw HostError(kExitRoundFailed, "device " + std::to_string(hosted.config.data_id) + ": " +
                                          what + " failed: " + message);
}

// Hands the cached record to the device, which completes a round with it.
void LoadCache(RunState& state, HostedDevice& hosted, const std::string& path) {
    const CacheContents cache = ReadCacheFile(path);
    Json::Value event = state.Event("cache", hosted.device.get());
    event["file"] = path;
    if (cache.status == CacheContents::kMissing) {
        event["status"] = "missing";
        event["message"] = "no such file yet; starting without a cached record";
        state.events.Emit(event);
        return;
    }
    if (cache.status == CacheContents::kUnreadable) {
        event["status"] = "unreadable";
        event["message"] = "cannot read it (" + cache.problem + "); starting without it";
        state.events.Emit(event);
        return;
    }
    event["length"] = static_cast<Json::UInt>(cache.bytes.size());
    state.published.erase(hosted.device.get());
    bool taken = false;
    try {
        taken =
            hosted.device->LoadFromCache(cache.bytes.data(), static_cast<int>(cache.bytes.size()));
    } catch (const std::exception& error) {
        RoundFailed(hosted, "loading the cached record", error.what());
    }
    event["status"] = taken ? "loaded" : "refused";
    event["message"] = taken ? "the device took the cached record (" +
                                   std::to_string(cache.bytes.size()) + " bytes)"
                             : "the device refused it: " + std::to_string(cache.bytes.size()) +
                                   " bytes are not one record; starting without it";
    state.events.Emit(event);
    if (taken && state.published.count(hosted.device.get()) != 0) {
        WriteCacheFile(path, state.published[hosted.device.get()]);
    }
    ReportValues(state, hosted);
}

}  // namespace

int RunDevices(const Options& options, const std::string& plugin_path, EventSink& events) {
    const std::vector<DeviceConfig> configs = LoadConfiguration(options.config);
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
    Json::Value start(Json::objectValue);
    start["event"] = "start";
    start["plugin"] = plugin.path();
    start["workdir"] = std::filesystem::current_path().string();
    start["devices"] = Json::Value(Json::arrayValue);
    for (const DeviceConfig& config : configs) start["devices"].append(config.data_id);
    start["period"] = options.step ? Json::Value() : Json::Value(period);
    start["rounds"] = limit ? Json::Value(static_cast<Json::UInt64>(*limit)) : Json::Value();
    events.Emit(start);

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
        events.Emit(event);
    }
    for (HostedDevice& hosted : devices) {
        const std::string path = CachePath(options, devices.size(), hosted.config.data_id);
        if (!path.empty()) LoadCache(state, hosted, path);
    }

    std::string reason;
    for (;;) {
        if (limit && state.round >= *limit) {
            reason = options.rounds ? "rounds" : "scenario";
            break;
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
                RoundFailed(hosted, "round " + std::to_string(state.round),
                            "an exception that is not a std::exception");
            }
            const std::string path = CachePath(options, devices.size(), hosted.config.data_id);
            auto record = state.published.find(hosted.device.get());
            if (!path.empty() && record != state.published.end()) {
                WriteCacheFile(path, record->second);
            }
            ReportValues(state, hosted);
        }
    }
    Json::Value stop(Json::objectValue);
    stop["event"] = "stop";
    stop["rounds"] = state.round;
    stop["reason"] = reason;
    events.Emit(stop);
    return kExitOk;
}
