#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <json/value.h>

// Where the host's events go. Every event is a JSON object with an "event"
// member naming its kind:
//   start    plugin, workdir, devices, period (null with --step), rounds (null: no limit)
//   init     dataId, deviceType, result, settings (as handed to InitSetting)
//   cache    dataId, file, status (loaded, refused by the device, foreign: not this
//            device's record, missing, unreadable, not a file), length, message
//   round    round, di (channel to level)
//   record   round, dataId, typeId, length, recordDataId, value1..value3, time (or bytes)
//   history  as record, without typeId
//   alarm    round, dataId, state (raised, cleared), signalId, alarmId, name,
//            description, level
//   values   round, dataId, values (name to value), refused (name to message)
//   call     round, dataId (null for get_ttime), op, args, fault (true: the call
//            threw; such a call is shown without --calls too, and a record or
//            history that it carried has no record or history event)
//   note     round, dataId (in a note about one device), message
//   stop     rounds (completed), reason (rounds, scenario, SIGINT, SIGTERM, SIGHUP, end of
//            input, failed), error (with failed: the message on standard error)
// Round 0 is set-up and the round that a cached record completes.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void Emit(const Json::Value& event) = 0;
};

// Both sinks throw HostError(kExitOutputLost) when a line cannot be
// written.

// One compact JSON object per line (see AppendJson), flushed per line.
std::unique_ptr<EventSink> MakeJsonLinesSink(std::ostream& out);

// One readable line per event, flushed per line; history events (the
// record as published once more) only with `show_history`. While it lives,
// ReadableNoteAfter reads the plug-in's lines against its run.
std::unique_ptr<EventSink> MakeHumanSink(std::ostream& out, bool show_history);

// How a change absorbed by an alarm delay "after 0 s" is told: the plug-in
// measures from the first round that read it to the last, in tenths, so at
// a period of 0.1 s or more it was read in one round only, `round`, and
// lasted less than the period: "seen in round 3 only, less than 1.0 s".
// Nothing at a shorter period or without one (--step), where two rounds
// may be less than a tenth apart.
std::optional<std::string> SeenInOneRound(unsigned round, std::optional<double> period);

// The line readable output adds below a line of the plug-in, or "": below
// a delay line of a change absorbed after 0 s, "qz-host: note: di1 alarm
// absorbed: seen in round 3 only, less than 1.0 s". Always "" while no
// readable output runs (JSON Lines, check).
std::string ReadableNoteAfter(std::string_view plugin_line);

// Appends `value` as compact JSON that is always valid UTF-8: text that is
// well-formed UTF-8 is written as it is; every byte that is not is written
// as \u00XX, the character of the byte's number (so 0xFF becomes \u00ff).
// Numbers with no fraction are written without one (1, not 1.0).
void AppendJson(const Json::Value& value, std::string& out);

// English for the supply alarms, in the order of the driver's inputs.
inline constexpr const char* kSupplyAlarmGloss[] = {"mains supply", "generator supply",
                                                    "switching power supply breaker"};

// What the plug-in's diagnostic lines are prefixed with in readable output.
constexpr const char* kPluginLinePrefix = "  [plugin] ";
