/*
 * Builds benchmark inputs and moves the process's standard output. The rule texts, settings, host
 * tables and current values are separate builders tied together only by index: each derives its
 * names and ids from the same zero-padded numbering, so entry i of one belongs to entry i of
 * another. Changing a prefix or width in one place breaks those matches.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace qz::bench {

std::FILE* RedirectStdout(const std::string& path) {
    // Text still buffered in stdio must leave before descriptor 1 changes, or it would land in the
    // new file.
    std::fflush(stdout);
    const int original = dup(STDOUT_FILENO);
    // O_APPEND makes each write go to the current end, so after BoundStdoutFile in the benchmarks
    // truncates the file, output restarts at offset 0 instead of leaving a hole.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (original < 0 || file < 0 || dup2(file, STDOUT_FILENO) < 0) {
        throw std::runtime_error("cannot point standard output at " + path);
    }
    // Descriptor 1 now refers to the same open file, so this one is spare.
    close(file);
    return fdopen(original, "w");
}

std::FILE* RedirectStdoutToNull() { return RedirectStdout("/dev/null"); }

namespace {

std::string Numbered(const char* prefix, int width, int index) {
    std::string digits = std::to_string(index);
    // The width is a minimum for the digits alone: width 5 turns 42 into 00042, while 123456 keeps
    // all six digits.
    if (digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return prefix + digits;
}

}  // namespace

std::string DataName(int index) { return Numbered("ua", 5, index); }
std::string SignalId(int index) { return Numbered("0406", 8, index); }
std::string AlarmId(int index) { return Numbered("0418", 8, index); }
std::string SignalName(int index) { return Numbered("交流电压", 5, index); }

std::string IniRules(int ai, int alarm) {
    std::string text = "[AI]\n";
    for (int i = 0; i < ai; ++i) {
        text += DataName(i) + "=" + SignalId(i) + "," + SignalName(i) + "\n";
    }
    text += "[ALARM]\n";
    for (int i = 0; i < alarm; ++i) {
        text += DataName(i) + "_up=" + AlarmId(i) + ",upper\n";
    }
    return text;
}

std::string YamlRules(int ai, int alarm) {
    std::string text;
    // A YAML key with nothing under it reads as null, not as an empty map, so an empty section is
    // left out.
    if (ai > 0) text += "AI:\n";
    for (int i = 0; i < ai; ++i) {
        text += "  " + DataName(i) + ": \"" + SignalId(i) + "," + SignalName(i) + "\"\n";
    }
    if (alarm > 0) text += "ALARM:\n";
    for (int i = 0; i < alarm; ++i) {
        text += "  " + DataName(i) + "_up: \"" + AlarmId(i) + ",upper\"\n";
    }
    return text;
}

Json::Value ModeSettings(int mode) {
    Json::Value settings(Json::objectValue);
    settings["appSetting"]["b_mode"] = mode;
    return settings;
}

Json::Value BandSettings(int signals) {
    Json::Value settings = ModeSettings(5);
    Json::Value& bands = settings["thresholdSetting"];
    // Makes the member an empty object rather than null when there are no signals.
    bands = Json::Value(Json::objectValue);
    for (int i = 0; i < signals; ++i) {
        Json::Value entry(Json::objectValue);
        entry["ID"] = Numbered("0418", 5, i);
        // Same key as in CurrentValues, where the band's value is looked up.
        entry["SignalName"] = DataName(i);
        entry["UpValue"] = 250;
        entry["UpReconverValue"] = 245;
        entry["UpAlarmLevel"] = 2;
        entry["Up2Value"] = 260;
        entry["Up2ReconverValue"] = 255;
        entry["Up2AlarmLevel"] = 1;
        entry["LowValue"] = 200;
        entry["LowReconverValue"] = 205;
        entry["LowAlarmLevel"] = 2;
        entry["Low2Value"] = 190;
        entry["Low2ReconverValue"] = 195;
        entry["Low2AlarmLevel"] = 1;
        bands[Numbered("signal", 5, i)] = entry;
    }
    return settings;
}

Json::Value MobileSettings(int ids) {
    Json::Value settings = ModeSettings(3);
    Json::Value& table = settings["thresholdSetting"];
    table = Json::Value(Json::objectValue);
    for (int i = 0; i < ids; ++i) {
        Json::Value entry(Json::objectValue);
        entry["SignalName"] = SignalName(i);
        entry["NMAlarmID"] = Numbered("0418", 8, i);
        entry["ID"] = Numbered("418", 5, i);
        entry["SignalNumber"] = "1";
        table[AlarmId(i)] = entry;
    }
    return settings;
}

Json::Value HostTables(int ids) {
    Json::Value config(Json::objectValue);
    for (int i = 0; i < ids; ++i) {
        config["alarmLevels"][AlarmId(i)] = 2;
        config["alarmThresholds"][AlarmId(i)] = 250.0;
    }
    return config;
}

Json::Value CurrentValues(int count) {
    Json::Value values(Json::objectValue);
    for (int i = 0; i < count; ++i) {
        // Against BandSettings, 255 passes 250 but not 260, and 195 is below 200 but not 190, so
        // only the inner bands alarm; 230 raises none.
        values[DataName(i)] = i % 4 == 0 ? 255.0 : i % 4 == 1 ? 195.0 : 230.0;
    }
    return values;
}

}  // namespace qz::bench
