#include "bench/required_round.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iostream>
#include <type_traits>

#include "drivers/qz_ac_pdu/qz_ac_pdu.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_lines.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_settings.h"

namespace qz::bench {

namespace {

// Julian day number of 1970-01-01, the date type's own day count.
constexpr std::time_t kEpochDay = 2440588;
constexpr std::time_t kSecondsPerDay = 86400;

template <std::size_t N>
char* Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

template <typename Number>
__attribute__((noinline)) char* PutDigits(char* out, Number value) {
    return std::to_chars(out, out + 20, value).ptr;
}

// A single digit directly, in place (-Os would make a call of it), other
// numbers through std::to_chars.
template <typename Number>
__attribute__((always_inline)) inline char* PutNumber(char* out, Number value) {
    if (static_cast<std::make_unsigned_t<Number>>(value) < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return PutDigits(out, value);
}

void WriteLine(const char* line, const char* end) {
    std::cout.write(line, end - line);
    std::cout.flush();
}

// The driver's defaults and record layout, read from its tables at compile
// time, so that the round costs what a round with written-in numbers costs.
template <typename Value, typename Of>
constexpr std::array<Value, std::size(kInputFacts)> PerInput(Of of) {
    std::array<Value, std::size(kInputFacts)> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<Value>(of(i));
    return values;
}
constexpr auto kChannels = PerInput<int>(
    [](std::size_t i) { return InputSetting(i, SettingKind::kChannel).default_value; });
constexpr auto kAlarmLevels = PerInput<std::uint8_t>(
    [](std::size_t i) { return InputSetting(i, SettingKind::kLevel).default_value; });
// The statuses are consecutive bytes, so the round steps through them.
constexpr std::size_t kStatusOffset = kInputFacts[0].record_offset;
constexpr bool StatusesFollowEachOther() {
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        if (kInputFacts[i].record_offset != kStatusOffset + i) return false;
    }
    return true;
}
static_assert(StatusesFollowEachOther(), "one status byte after another");
constexpr std::size_t kStampOffset = offsetof(QZ_AC_PDU_Data_t, ttime);

}  // namespace

boost::posix_time::ptime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    // In time_t's own width, 32 bits on the target, where a division by a
    // constant is a multiplication: the zone's offset, less than a day, is
    // added to the second of the day in UTC, so that no sum overflows.
    std::time_t days = now / kSecondsPerDay;
    std::time_t rest = now % kSecondsPerDay + local.tm_gmtoff;
    for (; rest < 0; --days) rest += kSecondsPerDay;
    for (; rest >= kSecondsPerDay; ++days) rest -= kSecondsPerDay;
    using Date = boost::gregorian::date;
    return boost::posix_time::ptime(Date(static_cast<Date::date_int_type>(days + kEpochDay)),
                                    boost::posix_time::seconds(static_cast<long>(rest)));
}

RequiredWorkDevice::RequiredWorkDevice(int mode) : mode_(mode) {}

unsigned char RequiredWorkDevice::process(char, bool) {
    char line[64];
    for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
        const auto level = static_cast<std::uint8_t>(VQTVDevice::ReadDi(kChannels[i]));
        const std::uint8_t status = level == kAlarmLevels[i] ? 0 : 1;
        record_[kStatusOffset + i] = status;
        // All the labels have the same length, so each is one fixed-size copy.
        char* end = Put(line, kSampleLabels[i]);
        end = PutNumber(end, kChannels[i]);
        end = Put(end, kSampleLevel);
        end = PutNumber(end, unsigned{level});
        end = Put(end, kSampleMode);
        end = PutNumber(end, unsigned{kAlarmLevels[i]});
        end = Put(end, kSampleStatus);
        end = PutNumber(end, unsigned{status});
        end = Put(end, "\n");
        WriteLine(line, end);
    }
    const boost::posix_time::ptime now = LocalTimeNow();
    const ttime_t stamp = get_ttime(now);
    data_ready_ = true;
    update_time_ = now;
    std::memcpy(record_ + kStampOffset, &stamp, sizeof stamp);
    VQTVDevice::SendSP(kQzAcPduTypeId, record_, sizeof record_, false);
    VQTVDevice::Reset();
    if (mode_ == 1) {
        for (std::size_t i = 0; i < std::size(kInputFacts); ++i) {
            CheckThresholdBool(1, alarm_ids_[i], alarm_ids_[i], alarm_text_, alarm_names_[i],
                               record_[kStatusOffset + i] == 0, check_seq_++);
        }
    }
    char* end = PutNumber(Put(line, "rvSize is "), rule_values_.size());
    WriteLine(line, Put(end, "\n"));
    DoBatchCheckThreshold(rule_values_);
    SaveDeviceHistory(record_, sizeof record_);
    rule_values_.clear();
    return 0;
}

}  // namespace qz::bench
