#include "unidata/band_threshold_settings.h"

#include <cstdlib>
#include <string>

#include "unidata/settings_text.h"

namespace {

struct BandMembers {
    const char* value;
    const char* recovery;
    const char* level;
    const char* id_suffix;
};

constexpr BandMembers kUp{"UpValue", "UpReconverValue", "UpAlarmLevel", "001"};
constexpr BandMembers kUp2{"Up2Value", "Up2ReconverValue", "Up2AlarmLevel", "002"};
constexpr BandMembers kLow{"LowValue", "LowReconverValue", "LowAlarmLevel", "003"};
constexpr BandMembers kLow2{"Low2Value", "Low2ReconverValue", "Low2AlarmLevel", "004"};

// Loads one band of one entry; a band is loaded only when its three members
// are all there and not empty. A later entry of the same signal replaces an
// earlier one whole.
void InitSignalThreshold(const Json::Value& entry, const std::string& signal_name,
                         const std::string& alarm_id_base, const BandMembers& band, BandMap& map,
                         const char* where) {
    for (const char* member : {band.value, band.recovery, band.level}) {
        const Json::Value* found = FindMember(entry, member);
        if (found == nullptr || found->isNull()) return;
    }
    const std::string value = *MemberText(entry, band.value, where);
    const std::string recovery = *MemberText(entry, band.recovery, where);
    const std::string level = *MemberText(entry, band.level, where);
    if (value.empty() || recovery.empty() || level.empty()) return;
    map[signal_name] = BandEntry(alarm_id_base + band.id_suffix,
                                 static_cast<float>(std::atof(value.c_str())),
                                 static_cast<float>(std::atof(recovery.c_str())), false,
                                 std::atoi(level.c_str()));
}

}  // namespace

BandTables LoadBandThresholdSettings(const Json::Value& settings) {
    BandTables tables;
    const Json::Value* thresholds = FindMember(settings, "thresholdSetting");
    if (thresholds == nullptr || !thresholds->isObject()) return tables;
    for (auto it = thresholds->begin(); it != thresholds->end(); ++it) {
        const Json::Value& entry = *it;
        if (!entry.isObject()) continue;
        const std::string where = "thresholdSetting \"" + it.name() + "\"";
        auto id = MemberText(entry, "ID", where.c_str());
        if (!id || id->empty()) continue;
        auto name = MemberText(entry, "SignalName", where.c_str());
        if (!name || name->empty()) continue;
        InitSignalThreshold(entry, *name, *id, kUp, tables.up, where.c_str());
        InitSignalThreshold(entry, *name, *id, kUp2, tables.up2, where.c_str());
        InitSignalThreshold(entry, *name, *id, kLow, tables.low, where.c_str());
        InitSignalThreshold(entry, *name, *id, kLow2, tables.low2, where.c_str());
    }
    return tables;
}
