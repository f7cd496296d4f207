#pragma once

#include <cstddef>

#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"

// What the AC distribution unit's driver is, written once: the driver runs
// by these facts, and the tools that explain it (qz-host's record decoding
// and check) read them instead of restating them.

// The device type the driver reports, by which its threshold files are found.
inline constexpr char kQzAcPduDeviceType[] = "qz_ac_pdu";

// The driver fills no current values (it keeps the engine's empty
// GenJsonData), so the engine's AI, ALARM and band rules never see a value.
inline constexpr bool kQzAcPduFillsCurrentValues = false;

// One supply-status contact on a digital input.
struct InputFacts {
    const char* value_name;     // the name a value query gives for its status
    std::size_t record_offset;  // the byte of QZ_AC_PDU_Data_t that holds its status
    const char* alarm_id;       // the supply alarm it reports
    const char* alarm_text;
};

// In sampling order, which is also the order of the supply alarms. Their
// "appSetting" keys are rows of kSettings (qz_ac_pdu_settings.h).
inline constexpr InputFacts kInputFacts[] = {
    {"value1", offsetof(QZ_AC_PDU_Data_t, value1), "40F4F0101001", "市电供电状态"},
    {"value2", offsetof(QZ_AC_PDU_Data_t, value2), "40F4F0201001", "油机供电状态"},
    {"value3", offsetof(QZ_AC_PDU_Data_t, value3), "40F4F0301001", "开关电源空开状态"},
};
