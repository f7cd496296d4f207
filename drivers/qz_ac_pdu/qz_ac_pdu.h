#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "drivers/qz_ac_pdu/alarm_delay.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"
#include "framework/vqt_di_device.h"
#include "unidata/uni_data_device.h"

// Record type id of the AC distribution unit.
constexpr int kQzAcPduTypeId = 5174;

// AC power-distribution unit: three supply-status contacts (mains,
// generator, breaker of the switching power supply) on three digital inputs.
// Every round samples them, publishes the record, and in operator mode 1
// reports one supply alarm per contact.
class QZ_AC_PDU : public UniDataDevice<QZ_AC_PDU_Data_t, VQTDIDevice, kQzAcPduTypeId> {
public:
    QZ_AC_PDU();
    ~QZ_AC_PDU() override {}

    // Reads the inputs' "appSetting" keys of kSettings in its order (the
    // channels "di1".."di3", the levels "di1_mode".."di3_mode" at which a
    // contact is in alarm, and each input's alarm and recovery delays), then
    // the engine's settings.
    bool InitSetting(const Json::Value& settings) override;

    // One poll round: samples the three inputs and completes the round.
    unsigned char process(char command, bool force) override;

    // "value1".."value3": the latest statuses (0 alarm, 1 normal). Refuses
    // with std::out_of_range before the first round, after 60 seconds
    // without one, and for any other name.
    float Get_Value(unsigned int index, const std::string& name) const override;

    // Reports the three supply alarms, each through its input's delays: the
    // engine calls it every round of operator mode 1.
    void RunCheckThreshold() override;

private:
    // One supply-status contact: its facts and the members that hold its
    // channel, status and alarm level.
    struct Input;
    static const Input kInputs[std::size(kInputFacts)];

    std::uint32_t check_seq_;
    int di1_;
    int di2_;
    int di3_;
    std::uint8_t di1_value_;
    std::uint8_t di2_value_;
    std::uint8_t di3_value_;
    std::uint8_t di1_mode_;
    std::uint8_t di2_mode_;
    std::uint8_t di3_mode_;
    std::array<AlarmDelay, std::size(kInputFacts)> alarm_delays_{};  // in the order of kInputs
};
