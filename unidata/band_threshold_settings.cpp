/*
 * Turns the threshold settings into four tables keyed by signal name. Each entry is checked for
 * its id and signal first, then offered to the four bands in turn, and each band decides for
 * itself whether it is complete. An entry with only its upper members thus fills one table and
 * leaves the others alone.
 */
#include "unidata/band_threshold_settings.h"

#include <iterator>
#include <string>

#include "unidata/settings_text.h"

namespace {

// Loads one band of one entry; a band is loaded only when its three members
// are all there and not empty. A later entry of the same signal replaces an
// earlier one whole.
void InitSignalThreshold(const Json::Value& entry, const std::string& signal_name,
                         const std::string& alarm_id_base, const BandMembers& band, BandMap& map,
                         const char* where) {
    // All three members must be found before the results of MemberText are dereferenced below.
    for (const char* member : {band.value, band.recovery, band.level}) {
        const Json::Value* found = FindMember(entry, member);
        if (found == nullptr || found->isNull()) return;
    }
    const std::string value = *MemberText(entry, band.value, where);
    const std::string recovery = *MemberText(entry, band.recovery, where);
    const std::string level = *MemberText(entry, band.level, where);
    if (value.empty() || recovery.empty() || level.empty()) return;
    // An "ID" of "A7" gives the first upper band the alarm id "A7001". An incomplete band never
    // gets here, so one loaded by an earlier entry of the signal stays.
    map[signal_name] = BandEntry(alarm_id_base + band.id_suffix, SettingFloat(value),
                                 SettingFloat(recovery), false, SettingInt(level));
}

}  // namespace

BandTables LoadBandThresholdSettings(const Json::Value& settings) {
    BandTables tables;
    const Json::Value* thresholds = FindMember(settings, kThresholdSettingKey);
    if (thresholds == nullptr || !thresholds->isObject()) return tables;
    // Members come in key order, not file order: "10" precedes "2", so "2" wins where both give
    // the same band of a signal.
    for (auto it = thresholds->begin(); it != thresholds->end(); ++it) {
        const Json::Value& entry = *it;
        if (!entry.isObject()) continue;
        const std::string where = ThresholdEntryWhere(it.name());
        auto id = MemberText(entry, kBandEntryIdKey, where.c_str());
        if (!id || id->empty()) continue;
        auto name = MemberText(entry, kBandEntrySignalKey, where.c_str());
        if (!name || name->empty()) continue;
        for (const BandMembers& band : kBandMembers) {
            InitSignalThreshold(entry, *name, *id, band, tables.*band.map, where.c_str());
        }
    }
    return tables;
}
