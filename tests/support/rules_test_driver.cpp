/*
 * Stands in for a real driver by handing the engine the values and bands a test chose.
 */
#include "tests/support/rules_test_driver.h"

#include <memory>

namespace qz::test {

RulesTestDevice::RulesTestDevice() : EngineProbe(kDeviceType) {}

RulesTestDevice::RulesTestDevice(unsigned data_id, const Json::Value& host_config)
    : RulesTestDevice() {
    Init(std::weak_ptr<VQTController>(), data_id, host_config);
}

void RulesTestDevice::GenJsonData() {
    ++gen_json_data_calls_;
    // This is a copy, so null members the rules add for missing names during a round do not show
    // up in the test's own values.
    CurrentValues() = values_;
}

void RulesTestDevice::SetBand(Band band, const std::string& signal_name,
                              const std::string& alarm_id, float threshold, float recovery,
                              int level) {
    // Replaces the whole entry, so a band that was in alarm is out of it again.
    Bands(band)[signal_name] = BandEntry(alarm_id, threshold, recovery, false, level);
}

bool RulesTestDevice::BandState(Band band, const std::string& signal_name) const {
    const BandMap& map = Bands(band);
    const auto it = map.find(signal_name);
    return it != map.end() && std::get<kBandActive>(it->second);
}

}  // namespace qz::test
