#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "framework/vqt_device.h"
#include "tests/support/engine_probe.h"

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

// A driver of the engine whose current values are whatever the test says:
// GenJsonData copies Values() into the engine's current values, and process
// only completes the round. The engine's tables and mode are open to the
// test, so it can set them directly or load them through InitSetting.
class RulesTestDevice : public EngineProbe<RulesTestRecord_t, kRulesTestTypeId> {
public:
    static constexpr const char* kDeviceType = "rules_test";

    RulesTestDevice();
    // Initialised by the host as a controller does, with its own tables.
    RulesTestDevice(unsigned data_id, const Json::Value& host_config);
    ~RulesTestDevice() override {}

    void GenJsonData() override;

    // The values the next rounds see. A test may set any JSON value here,
    // null and non-objects included.
    Json::Value& Values() { return values_; }
    int GenJsonDataCalls() const { return gen_json_data_calls_; }

    // Sets one band of a signal, out of alarm, as the settings would.
    void SetBand(Band band, const std::string& signal_name, const std::string& alarm_id,
                 float threshold, float recovery, int level);
    // The alarm state of a signal's band; false when the band has no entry.
    bool BandState(Band band, const std::string& signal_name) const;

private:
    Json::Value values_;
    int gen_json_data_calls_ = 0;
};

}  // namespace qz::test
