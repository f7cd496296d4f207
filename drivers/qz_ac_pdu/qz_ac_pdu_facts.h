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
    int default_channel;          // the DI channel read until "appSetting" names another
    const char* channel_key;      // "appSetting" key of the DI channel
    const char* mode_key;         // "appSetting" key of the level at which it is in alarm
    const char* alarm_delay_key;  // "appSetting" key of the seconds before its alarm is raised
    const char* clear_delay_key;  // and of the seconds before it clears
    const char* value_name;       // the name a value query gives for its status
    std::size_t record_offset;    // the byte of QZ_AC_PDU_Data_t that holds its status
    const char* alarm_id;         // the supply alarm it reports
    const char* alarm_text;
};

// In sampling order, which is also the order of the supply alarms.
inline constexpr InputFacts kInputFacts[] = {
    {1, "di1", "di1_mode", "di1_alarm_delay", "di1_clear_delay", "value1",
     offsetof(QZ_AC_PDU_Data_t, value1), "40F4F0101001", "市电供电状态"},
    {2, "di2", "di2_mode", "di2_alarm_delay", "di2_clear_delay", "value2",
     offsetof(QZ_AC_PDU_Data_t, value2), "40F4F0201001", "油机供电状态"},
    {3, "di3", "di3_mode", "di3_alarm_delay", "di3_clear_delay", "value3",
     offsetof(QZ_AC_PDU_Data_t, value3), "40F4F0301001", "开关电源空开状态"},
};
