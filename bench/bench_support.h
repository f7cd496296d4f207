#pragma once

#include <cstdio>
#include <string>

#include <json/value.h>

// Inputs shared by the benchmarks and the measurement programs: rule files
// and settings of a given size, with names and texts of realistic lengths
// (data names of 7 bytes, ids of 12, signal names of 17 bytes of UTF-8).

namespace qz::bench {

// Points file descriptor 1 at /dev/null for the rest of the process, so the
// plug-in's lines take their real path (std::cout, stdio, write(2)) and cost
// what they cost when the controller's output goes to a file. Returns a
// stream on the original standard output for the program's own results.
std::FILE* RedirectStdoutToNull();
// The same with a file at `path`, emptied first and written at its end.
std::FILE* RedirectStdout(const std::string& path);

std::string DataName(int index);    // "ua00042"
std::string SignalId(int index);    // "040600000042"
std::string AlarmId(int index);     // "041800000042"
std::string SignalName(int index);  // "交流电压00042"

// A threshold file with `ai` AI entries and `alarm` ALARM entries
// ("<data name>_up" = "<alarm id>,upper"), in either format.
std::string IniRules(int ai, int alarm);
std::string YamlRules(int ai, int alarm);

// {"appSetting": {"b_mode": mode}}
Json::Value ModeSettings(int mode);

// Mode 5 settings: `signals` entries, each with all four bands
// (up 250/245, up2 260/255, low 200/205, low2 190/195).
Json::Value BandSettings(int signals);

// Mode 3 settings: one mobile entry per alarm id 0..ids-1.
Json::Value MobileSettings(int ids);

// A host configuration giving alarm ids 0..ids-1 level 2 and threshold 250.
Json::Value HostTables(int ids);

// Current values of data names 0..count-1: one in four reads 255, one in
// four 195, the rest 230, so that some bands and comparisons are in alarm.
Json::Value CurrentValues(int count);

}  // namespace qz::bench
