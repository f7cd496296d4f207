/*
 * Sums up the alarms of a run's devices in a few lines of text. AlarmsOf words one device's
 * alarms, and DeviceSummary uses those words as the key that groups devices, so devices share an
 * entry when their words are equal. IdRanges then shortens each group's ids.
 */
#include "host/qz_host/timeline/timeline_summary.h"

#include <algorithm>
#include <map>

namespace {

// So that a line stays within the picture's width.
constexpr std::size_t kAlarmsPerLine = 3;
constexpr std::size_t kRangesPerLine = 10;

std::string AlarmText(const AlarmBar& bar) {
    return bar.alarm_id + " raised " + std::to_string(bar.raised) +
           (bar.cleared ? ", cleared " + std::to_string(*bar.cleared) : ", still raised");
}

// "2 alarms: A raised 3, cleared 6; B raised 3, still raised", or "no alarm".
std::string AlarmsOf(const DeviceTimeline& device) {
    // Pointers into `device`, which outlives this list, so that sorting moves no strings.
    std::vector<const AlarmBar*> alarms;
    for (const InputTrack& input : device.inputs) {
        for (const AlarmBar& bar : input.alarms) alarms.push_back(&bar);
    }
    for (const AlarmBar& bar : device.other_alarms) alarms.push_back(&bar);
    if (alarms.empty()) return "no alarm";
    // Stable, so alarms raised in the same round stay in the order gathered: input 1 to 3, then
    // the device's other alarms.
    std::stable_sort(alarms.begin(), alarms.end(),
                     [](const AlarmBar* a, const AlarmBar* b) { return a->raised < b->raised; });
    std::string text =
        std::to_string(alarms.size()) + (alarms.size() == 1 ? " alarm: " : " alarms: ");
    for (std::size_t i = 0; i < alarms.size() && i < kAlarmsPerLine; ++i) {
        text += (i == 0 ? "" : "; ") + AlarmText(*alarms[i]);
    }
    // Five alarms give three written out and "; and 2 more", while the count in front still says
    // 5.
    if (alarms.size() > kAlarmsPerLine) {
        text += "; and " + std::to_string(alarms.size() - kAlarmsPerLine) + " more";
    }
    return text;
}

// "Device 17", "Devices 1 to 20, 25 (21 devices)".
std::string DeviceList(const std::vector<unsigned>& ids) {
    if (ids.size() == 1) return "Device " + std::to_string(ids[0]);
    return "Devices " + IdRanges(ids, kRangesPerLine) + " (" + std::to_string(ids.size()) +
           " devices)";
}

}  // namespace

// Takes its own copy of the ids, so the caller's order survives the sort. For 1 to 20, 25, 30 and
// 31 the outer loop runs three times, once for each run of neighbours, and `i` jumps past the
// whole run each time.
std::string IdRanges(std::vector<unsigned> ids, std::size_t most) {
    std::sort(ids.begin(), ids.end());
    std::string text;
    std::size_t ranges = 0;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t last = i;
        while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1) ++last;
        // Tested only when a further range is waiting, so a list of exactly `most` ranges ends
        // without the dots.
        if (ranges == most) return text + ", ...";
        text += (ranges++ == 0 ? "" : ", ") + std::to_string(ids[i]);
        // Two neighbours read "30, 31" and three or more "30 to 32"; either counts as one range.
        if (last > i) text += (last == i + 1 ? ", " : " to ") + std::to_string(ids[last]);
        i = last + 1;
    }
    return text;
}

std::vector<SummaryEntry> DeviceSummary(const Timeline& timeline) {
    // Devices whose alarms read alike share a line, in the order of the
    // first of them; those without an alarm come last.
    std::vector<std::string> order;
    // The map sorts by text, so `order` is kept beside it to remember which text came first.
    std::map<std::string, std::vector<unsigned>> devices_of;
    for (const DeviceTimeline& device : timeline.devices) {
        const std::string alarms = AlarmsOf(device);
        auto& ids = devices_of[alarms];
        // An empty list means the text is new. "no alarm" is held back and added after the loop;
        // the words must stay equal to those AlarmsOf returns.
        if (ids.empty() && alarms != "no alarm") order.push_back(alarms);
        ids.push_back(device.data_id);
    }
    if (devices_of.count("no alarm") != 0) order.push_back("no alarm");
    std::vector<SummaryEntry> entries;
    for (const std::string& alarms : order)
        entries.push_back({DeviceList(devices_of[alarms]), alarms});
    return entries;
}
