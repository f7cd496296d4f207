#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "framework/vqt_di_device.h"
#include "host/host_runtime.h"
#include "unidata/uni_data_device.h"

namespace qz::test {

// The test driver's record: the engine's two fixed fields around one byte of
// its own.
struct __attribute__((packed)) RulesTestRecord_t {
    std::uint32_t data_id;
    std::uint8_t value;
    ttime_t ttime;
};
static_assert(sizeof(RulesTestRecord_t) == 12, "the test record is packed");

constexpr int kRulesTestTypeId = 9105;

// The four band maps, in the order a round evaluates them.
enum class Band { kUp, kUp2, kLow, kLow2 };

// A driver of the engine whose current values are whatever the test says:
// GenJsonData copies Values() into json_data_, and process only completes
// the round. The rule tables and the operator mode are open to the test, so
// it can set them directly or load them through InitSetting.
class RulesTestDevice : public UniDataDevice<RulesTestRecord_t, VQTDIDevice, kRulesTestTypeId> {
public:
    static constexpr const char* kDeviceType = "rules_test";

    RulesTestDevice();
    ~RulesTestDevice() override {}

    // Runs one round: RoundDone and nothing else.
    unsigned char process(char command, bool force) override;
    void GenJsonData() override;

    // The values the next rounds see. A test may set any JSON value here,
    // null and non-objects included.
    Json::Value& Values() { return values_; }
    // json_data_ as the latest round left it.
    const Json::Value& JsonData() const { return json_data_; }
    int GenJsonDataCalls() const { return gen_json_data_calls_; }

    void SetMode(int mode) { b_mode_ = mode; }
    int Mode() const { return b_mode_; }

    AiRules& Ai() { return ai_rules_; }
    AlarmRules& Alarms() { return alarm_rules_; }
    AlarmTexts& AlarmNames() { return alarm_name_; }
    AlarmTexts& AlarmDescriptions() { return alarm_desc_; }
    BandMap& Bands(Band band);

    // Sets one band of a signal, out of alarm, as the settings would.
    void SetBand(Band band, const std::string& signal_name, const std::string& alarm_id,
                 float threshold, float recovery, int level);
    // The alarm state of a signal's band; false when the band has no entry.
    bool BandState(Band band, const std::string& signal_name) const;

private:
    const BandMap& BandsOf(Band band) const;

    Json::Value values_;
    int gen_json_data_calls_ = 0;
};

// The calls of the stand-in host made by `device` (get_ttime included, which
// names no device), optionally only those of one operation.
std::vector<qz::host::HostCall> CallsOf(const VQTVDevice& device, const std::string& op = "");

}  // namespace qz::test
