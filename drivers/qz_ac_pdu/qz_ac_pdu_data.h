#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "framework/vqt_device.h"

// The AC distribution unit's data record: the byte image published to the
// host every round and handed back from its cache.
struct __attribute__((packed)) QZ_AC_PDU_Data_t {
    std::uint32_t data_id;  // host byte order
    std::uint8_t value1;    // mains supply status
    std::uint8_t value2;    // generator supply status
    std::uint8_t value3;    // switching power supply breaker status
    ttime_t ttime;          // the host's time stamp of the round
};

static_assert(sizeof(QZ_AC_PDU_Data_t) == 14, "the record is 14 bytes");
static_assert(alignof(QZ_AC_PDU_Data_t) == 1, "the record is packed");
static_assert(offsetof(QZ_AC_PDU_Data_t, data_id) == 0, "data id at byte 0");
static_assert(offsetof(QZ_AC_PDU_Data_t, value1) == 4, "value1 at byte 4");
static_assert(offsetof(QZ_AC_PDU_Data_t, value2) == 5, "value2 at byte 5");
static_assert(offsetof(QZ_AC_PDU_Data_t, value3) == 6, "value3 at byte 6");
static_assert(offsetof(QZ_AC_PDU_Data_t, ttime) == 7, "time stamp at byte 7");
static_assert(std::is_trivially_copyable<QZ_AC_PDU_Data_t>::value, "copied as bytes");
