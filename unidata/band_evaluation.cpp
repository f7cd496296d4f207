/*
 * Runs a two-limit alarm for one band of each signal, with the state kept in the band table
 * between rounds. Each round moves the state on from the new value, stores it, and passes it to
 * the host with a text that is empty when out of alarm.
 */
#include "unidata/band_evaluation.h"

#include <string>

#include "unidata/format_general.h"

namespace {

// A float as "%.9g" writes it: enough digits to give the float back.
std::string NumberText(float value) {
    char buffer[32];
    return std::string(buffer, FormatGeneral(static_cast<double>(value), 9, buffer));
}

// Between the two limits the state holds. An upper band with threshold 80 and recovery 75 raises
// at 80, stays active at 77 and clears at 75. The negated comparisons also keep an active band
// active when the value is NaN.
bool NextState(bool active, bool upper, float value, float threshold, float recovery) {
    if (!active) return upper ? value >= threshold : value <= threshold;
    return upper ? !(value <= recovery) : !(value >= recovery);
}

}  // namespace

void CheckSignalThresholdMap(BandMap& band, bool upper, const Json::Value& json_data,
                             VQTVDevice& host) {
    if (!json_data.isObject()) return;
    for (auto& [signal_name, entry] : band) {
        // find adds no member for a missing name, unlike operator[] on a non-const value.
        const Json::Value* current =
            json_data.find(signal_name.data(), signal_name.data() + signal_name.size());
        if (current == nullptr || !current->isNumeric()) continue;
        const float value = current->asFloat();
        const float threshold = std::get<kBandThreshold>(entry);
        bool& active = std::get<kBandActive>(entry);
        active = NextState(active, upper, value, threshold, std::get<kBandRecovery>(entry));
        const std::string value_text = NumberText(value);
        std::string description;
        if (active) {
            // A value of 80.5 over a threshold of 80 reads "当前值80.5高于阈值:80".
            description.append("当前值")
                .append(value_text)
                .append(upper ? "高于阈值:" : "低于阈值:")
                .append(NumberText(threshold));
        }
        host.CheckThresholdBool(std::get<kBandLevel>(entry), signal_name,
                                std::get<kBandAlarmId>(entry), value_text, description, active, 1);
    }
}
