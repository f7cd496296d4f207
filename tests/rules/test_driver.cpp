/*
 * Gives the rule tests an engine driver whose rounds work on values the test supplies: process
 * goes straight to RoundDone, and GenJsonData hands over a copy of values_. Band tables can be
 * filled and their alarm flags read without InitSetting. CallsOf then narrows the recorded host
 * calls to one device.
 */
#include "tests/rules/test_driver.h"

#include <utility>

namespace qz::test {

RulesTestDevice::RulesTestDevice() { device_type_ = kDeviceType; }

unsigned char RulesTestDevice::process(char, bool) {
    RoundDone();
    return process_status_;
}

void RulesTestDevice::GenJsonData() {
    ++gen_json_data_calls_;
    json_data_ = values_;
}

const BandMap& RulesTestDevice::BandsOf(Band band) const {
    switch (band) {
        case Band::kUp:
            return up_thresholds_;
        case Band::kUp2:
            return up2_thresholds_;
        case Band::kLow:
            return low_thresholds_;
        case Band::kLow2:
            break;
    }
    return low2_thresholds_;
}

BandMap& RulesTestDevice::Bands(Band band) { return const_cast<BandMap&>(BandsOf(band)); }

void RulesTestDevice::SetBand(Band band, const std::string& signal_name,
                              const std::string& alarm_id, float threshold, float recovery,
                              int level) {
    // Assigning replaces an existing entry whole, so a band that was in alarm starts again out of
    // alarm.
    Bands(band)[signal_name] = BandEntry(alarm_id, threshold, recovery, false, level);
}

bool RulesTestDevice::BandState(Band band, const std::string& signal_name) const {
    const BandMap& map = BandsOf(band);
    const auto it = map.find(signal_name);
    return it != map.end() && std::get<kBandActive>(it->second);
}

std::vector<qz::host::HostCall> CallsOf(const VQTVDevice& device, const std::string& op) {
    std::vector<qz::host::HostCall> mine;
    for (auto& call : qz::host::Calls()) {
        // Calls that name no device pass this filter, so they show up for whichever device is
        // asked about.
        if (call.device != nullptr && call.device != &device) continue;
        if (!op.empty() && call.op != op) continue;
        mine.push_back(std::move(call));
    }
    return mine;
}

}  // namespace qz::test
