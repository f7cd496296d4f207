#include "unidata/local_time.h"

#include <stdexcept>

namespace {

// Day number of 1 January of year 1 in the proleptic Gregorian calendar, in
// the count that boost::gregorian::date keeps (1970-01-01 is 2440588).
constexpr long kDayOfYearOne = 1721426;

}  // namespace

boost::posix_time::ptime LocalTimeAt(std::time_t when) {
    std::tm local;
    if (localtime_r(&when, &local) == nullptr) {
        throw std::runtime_error("local time out of range");
    }
    // The C library gives a valid calendar date, so the date is built from
    // its day number: the year, month and day constructor would check the
    // ranges again and costs several kilobytes of code for it. Years from 1.
    const long years_before = local.tm_year + 1899L;
    const long day = kDayOfYearOne + 365 * years_before + years_before / 4 - years_before / 100 +
                     years_before / 400 + local.tm_yday;
    // The fields are never negative, so the time of day is a plain count of
    // seconds, without the sign handling of the hours, minutes and seconds
    // constructor (a leap second's 60 carries into the next minute alike).
    const long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    return boost::posix_time::ptime(
        boost::gregorian::date(static_cast<boost::gregorian::date::date_int_type>(day)),
        boost::posix_time::seconds(seconds));
}

boost::posix_time::ptime LocalTimeNow() { return LocalTimeAt(std::time(nullptr)); }
