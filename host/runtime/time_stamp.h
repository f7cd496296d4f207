#pragma once

#include <cstdint>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "framework/vqt_device.h"

namespace qz::host {

// The host's 7-byte time stamp of a local time: year (16-bit), month, day,
// hour, minute, second. A special time (not a date) gives all zeros.
inline ttime_t PackTimeStamp(const boost::posix_time::ptime& time) {
    ttime_t stamp{};
    if (time.is_special()) return stamp;
    const auto date = time.date().year_month_day();
    const auto clock = time.time_of_day();
    stamp.year = static_cast<std::uint16_t>(date.year);
    stamp.month = static_cast<std::uint8_t>(date.month.as_number());
    stamp.day = static_cast<std::uint8_t>(date.day.as_number());
    stamp.hour = static_cast<std::uint8_t>(clock.hours());
    stamp.minute = static_cast<std::uint8_t>(clock.minutes());
    stamp.second = static_cast<std::uint8_t>(clock.seconds());
    return stamp;
}

}  // namespace qz::host
