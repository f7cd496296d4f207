#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/qz_host/timeline/timeline_model.h"

// The lines at the top of a picture of several devices: each device with
// its alarms (id, the round raised and the round cleared, or still raised),
// devices whose alarms read alike on one line, and those without an alarm
// last.
struct SummaryEntry {
    std::string devices;  // "Device 17", "Devices 1 to 20, 25 (21 devices)"
    std::string alarms;   // "2 alarms: 40F4F0101001 raised 3, cleared 6; ...", "no alarm"
};
std::vector<SummaryEntry> DeviceSummary(const Timeline& timeline);

// Data ids as ranges, sorted: "1 to 20, 25, 30, 31"; after `most` ranges, "...".
std::string IdRanges(std::vector<unsigned> ids, std::size_t most);

// A run of more devices than this is drawn as its summary alone, which says
// how to draw one of them.
inline constexpr std::size_t kMostDrawnDevices = 20;
