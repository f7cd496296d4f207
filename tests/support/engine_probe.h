#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <json/value.h>

#include "framework/vqt_di_device.h"
#include "unidata/ai_rule_evaluation.h"
#include "unidata/rule_tables.h"
#include "unidata/uni_data_device.h"

namespace qz::test {

// The four band maps, in the order a round evaluates them.
enum class Band { kUp, kUp2, kLow, kLow2 };
inline constexpr Band kBandsInOrder[] = {Band::kUp, Band::kUp2, Band::kLow, Band::kLow2};

// The engine with the state it keeps to itself open to a test or a
// benchmark: the operator mode, the rule tables that InitSetting fills, the
// current values that the rules compare, the record, the rule lock, and the
// host's tables that the rules read. A round is RoundDone and nothing else;
// a driver with values of its own overrides GenJsonData. The engine's code
// runs as it ships.
template <typename Record, int kTypeId>
class EngineProbe : public UniDataDevice<Record, VQTDIDevice, kTypeId> {
public:
    explicit EngineProbe(const std::string& device_type = std::string()) {
        this->device_type_ = device_type;
    }

    unsigned char process(char, bool) override {
        this->RoundDone();
        return this->process_status_;
    }

    int Mode() const { return this->b_mode_; }
    void SetMode(int mode) { this->b_mode_ = mode; }

    AiRules& Ai() { return this->ai_rules_; }
    AlarmRules& Alarms() { return this->alarm_rules_; }
    AlarmTexts& AlarmNames() { return this->alarm_name_; }
    AlarmTexts& AlarmDescriptions() { return this->alarm_desc_; }
    BandMap& Bands(Band band) { return const_cast<BandMap&>(std::as_const(*this).Bands(band)); }
    const BandMap& Bands(Band band) const {
        switch (band) {
            case Band::kUp:
                return this->up_thresholds_;
            case Band::kUp2:
                return this->up2_thresholds_;
            case Band::kLow:
                return this->low_thresholds_;
            case Band::kLow2:
                break;
        }
        return this->low2_thresholds_;
    }

    // json_data_: what the rules of the next round compare, unless the
    // driver's GenJsonData fills it first.
    Json::Value& CurrentValues() { return this->json_data_; }
    const Json::Value& CurrentValues() const { return this->json_data_; }

    std::map<std::string, int>& AlarmLevels() { return this->alarm_levels_; }
    std::map<std::string, float>& AlarmThresholds() { return this->alarm_thresholds_; }
    BaoSettings& Bao() { return this->bao_settings_; }
    // What the rules queued for the host's batch check in this round.
    std::vector<rule_value>& RuleValues() { return this->rule_values_; }

    // Bytes 0..3 of the record, read as the host's native integer.
    std::uint32_t RecordDataId() const {
        std::uint32_t id;
        std::memcpy(&id, &this->data_, sizeof id);
        return id;
    }

    // Tried from another thread, so that a rule lock still held by this one
    // shows as taken instead of deadlocking or being undefined.
    bool RulesLockFree() {
        bool free = false;
        std::thread([&] {
            if (this->rules_mutex_.try_lock()) {
                free = true;
                this->rules_mutex_.unlock();
            }
        }).join();
        return free;
    }
};

}  // namespace qz::test
