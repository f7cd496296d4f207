#pragma once

#include <array>
#include <cstdint>

#include "framework/vqt_di_device.h"
#include "unidata/uni_data_device.h"

namespace qz::bench {

struct __attribute__((packed)) BenchRecord_t {
    std::uint32_t data_id;
    ttime_t ttime;
};

// The engine with current values that the benchmark sets once: a round
// evaluates the rules of its mode against them, and the benchmark reads the
// rule tables to time the floor on the same data.
class BenchDevice : public UniDataDevice<BenchRecord_t, VQTDIDevice, 9001> {
public:
    unsigned char process(char, bool) override {
        RoundDone();
        return process_status_;
    }

    Json::Value& Values() { return json_data_; }
    const AiRules& Ai() const { return ai_rules_; }
    const AlarmRules& Alarms() const { return alarm_rules_; }
    const AlarmTexts& Names() const { return alarm_name_; }
    const AlarmTexts& Descriptions() const { return alarm_desc_; }
    std::map<std::string, int>& Levels() { return alarm_levels_; }
    std::map<std::string, float>& Thresholds() { return alarm_thresholds_; }
    BaoSettings& Bao() { return bao_settings_; }
    std::vector<rule_value>& Queued() { return rule_values_; }
    // The four band maps in evaluation order: up, up2, low, low2.
    std::array<BandMap*, 4> Bands() {
        return {&up_thresholds_, &up2_thresholds_, &low_thresholds_, &low2_thresholds_};
    }
};

}  // namespace qz::bench
