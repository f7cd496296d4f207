// The round's local time against Boost's own at the same instant,
// over the whole 32-bit time range and in zones with whole, half-hour and
// 45-minute offsets, with and without daylight-saving time.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tests/support/fake_clock.h"
#include "unidata/local_time.h"

namespace qz::test {
namespace {

using boost::posix_time::ptime;

constexpr std::int64_t kFirst = INT32_MIN;  // 1901-12-13 20:45:52 UTC
constexpr std::int64_t kLast = INT32_MAX;   // 2038-01-19 03:14:07 UTC

// Sets TZ for the lifetime of the object and puts the previous value back.
class ScopedZone {
public:
    explicit ScopedZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> saved_;
};

long OffsetAt(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_gmtoff;
}

// What Boost's own clock reads when time() answers `when`.
ptime SecondClockAt(std::time_t when) {
    SetFakeTime(when);
    return boost::posix_time::second_clock::local_time();
}

// Boost's checked conversion of the C library's local time at `when`.
ptime BoostFromTm(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) ADD_FAILURE() << "no local time at " << when;
    return boost::posix_time::ptime_from_tm(local);
}

struct ZoneCase {
    const char* name;
    const char* tz;
    long january_offset;  // seconds east of UTC on 2021-01-15
    long july_offset;     // and on 2021-07-15
};

void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.name; }

constexpr ZoneCase kZones[] = {
    {"utc", "UTC", 0, 0},
    {"kolkata_plus_5_30", "Asia/Kolkata", 19800, 19800},
    {"kathmandu_plus_5_45", "Asia/Kathmandu", 20700, 20700},
    {"adelaide_plus_9_30_southern_summer_time", "Australia/Adelaide", 37800, 34200},
    {"st_johns_minus_3_30_summer_time", "America/St_Johns", -12600, -9000},
    {"new_york_summer_time", "America/New_York", -18000, -14400},
    {"berlin_summer_time", "Europe/Berlin", 3600, 7200},
    {"chatham_plus_12_45_southern_summer_time", "Pacific/Chatham", 49500, 45900},
    {"kiritimati_plus_14", "Pacific/Kiritimati", 50400, 50400},
    {"pago_pago_minus_11", "Pacific/Pago_Pago", -39600, -39600},
    {"posix_string_plus_5_45", "XYZ-5:45", 20700, 20700},
    {"posix_string_with_summer_rule", "EST5EDT,M3.2.0,M11.1.0", -18000, -14400},
    {"utc_counting_leap_seconds", "right/UTC", 0, 0},
};

struct Instant {
    const char* name;
    std::int64_t when;
};

// Each is also taken one second and half a day either side.
constexpr Instant kInstants[] = {
    {"first_32_bit_second", kFirst},
    {"new_year_1902", -2145916800},
    {"leap_day_1904", -2077704000},
    {"leap_day_1968", -58060800},
    {"last_second_before_1970", -1},
    {"epoch", 0},
    {"before_leap_second_1972", 78796799},
    {"last_second_of_1999", 946684799},
    {"leap_day_2000", 951782400},
    {"last_day_of_leap_year_2000", 978264000},
    {"new_york_clocks_forward_2021", 1615705200},
    {"berlin_clocks_forward_2021", 1616893200},
    {"berlin_clocks_back_2021", 1635642000},
    {"end_of_leap_day_2024", 1709251199},
    {"last_second_of_2037", 2145916799},
    {"last_32_bit_second", kLast},
};

class LocalTimeInZone : public ::testing::TestWithParam<ZoneCase> {
protected:
    void SetUp() override {
        // A zone the C library cannot find silently reads as UTC.
        ASSERT_EQ(OffsetAt(1610668800), GetParam().january_offset) << GetParam().tz;
        ASSERT_EQ(OffsetAt(1626307200), GetParam().july_offset) << GetParam().tz;
    }
    void TearDown() override { UseRealTime(); }

    // Both forms of the local time at `when` against Boost's. At -1, the
    // error value of time(), a sanitizer's wrapper of time() leaves the
    // clock's out-parameter unwritten, so the clock is not read there.
    static void ExpectSameAsBoost(std::int64_t when, const char* label) {
        const auto t = static_cast<std::time_t>(when);
        EXPECT_EQ(LocalTimeAt(t), BoostFromTm(t)) << label << " at " << when;
        if (when != -1) {
            const ptime clock = SecondClockAt(t);
            EXPECT_EQ(LocalTimeNow(), clock) << label << " at " << when;
        }
    }

private:
    ScopedZone zone_{GetParam().tz};
};

TEST_P(LocalTimeInZone, SameAsBoostAtCalendarEdges) {
    for (const Instant& instant : kInstants) {
        for (const std::int64_t delta : {-43200, -1, 0, 1, 43200}) {
            const std::int64_t when = instant.when + delta;
            if (when < kFirst || when > kLast) continue;
            ExpectSameAsBoost(when, instant.name);
        }
    }
}

// A step just short of a day walks through every time of day and every
// year of the range.
TEST_P(LocalTimeInZone, SameAsSecondClockOverTheWholeRange) {
    for (std::int64_t when = kFirst; when <= kLast; when += 86399) {
        const auto t = static_cast<std::time_t>(when);
        const ptime expected = SecondClockAt(t);
        ASSERT_EQ(LocalTimeAt(t), expected) << when;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeInZone, ::testing::ValuesIn(kZones),
                         [](const auto& info) { return std::string(info.param.name); });

// The C library reports an inserted second as second 60; the date and time
// of day carry it over exactly as the second clock does.
TEST(LocalTimeLeapSecond, CarriesSecondSixtyLikeTheSecondClock) {
    const ScopedZone zone("right/UTC");
    const std::time_t inserted = 1483228826;  // 2016-12-31 23:59:60
    std::tm local{};
    ASSERT_NE(localtime_r(&inserted, &local), nullptr);
    ASSERT_EQ(local.tm_sec, 60) << "no leap seconds in right/UTC: its zone data is missing "
                                   "(Debian's tzdata-legacy from Debian 13 on)";
    EXPECT_EQ(LocalTimeAt(inserted), SecondClockAt(inserted));
    EXPECT_EQ(LocalTimeAt(inserted), ptime(boost::gregorian::date(2017, 1, 1)));
    UseRealTime();
}

}  // namespace
}  // namespace qz::test
