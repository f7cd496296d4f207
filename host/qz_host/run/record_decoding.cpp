/*
 * Turns the raw bytes of a driver record into JSON, and judges whether a cached record is
 * plausible and when it was stamped. The functions that look inside a record first require the
 * exact size of QZ_AC_PDU_Data_t, then copy the bytes into a local struct. Status bytes are
 * instead read straight from the input, at the offsets in kInputFacts, so that table decides which
 * inputs are shown and checked.
 */
#include "host/qz_host/run/record_decoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"

namespace {

// Prints the fields as they stand, valid or not. The widths are minimums, so a large field prints
// longer; snprintf cuts the text at 39 characters.
std::string StampText(const ttime_t& stamp) {
    char time[40];
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{stamp.year},
                  unsigned{stamp.month}, unsigned{stamp.day}, unsigned{stamp.hour},
                  unsigned{stamp.minute}, unsigned{stamp.second});
    return time;
}

}  // namespace

std::string HexBytes(const std::vector<unsigned char>& bytes) {
    std::string text;
    char pair[4];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

std::string RecordLengthProblem(std::size_t length) {
    if (length == sizeof(QZ_AC_PDU_Data_t)) return std::string();
    return "the device published a record of " + std::to_string(length) +
           " bytes, but this qz-host decodes the " + std::to_string(sizeof(QZ_AC_PDU_Data_t)) +
           "-byte record of its own build of the driver: its records are shown as bytes";
}

void DecodeRecord(const std::vector<unsigned char>& bytes, Json::Value& event) {
    event["length"] = static_cast<Json::UInt>(bytes.size());
    QZ_AC_PDU_Data_t record;
    // This check must come before the copy and the reads by offset, which would otherwise run past
    // a short vector.
    if (bytes.size() != sizeof record) {
        event["bytes"] = HexBytes(bytes);
        return;
    }
    // Copied rather than cast, since a byte vector promises no alignment for the struct.
    std::memcpy(&record, bytes.data(), sizeof record);
    event["recordDataId"] = Json::UInt{record.data_id};
    for (const InputFacts& input : kInputFacts) {
        event[input.value_name] = Json::UInt{bytes[input.record_offset]};
    }
    event["time"] = StampText(record.ttime);
}

std::string CachedRecordProblem(const std::vector<unsigned char>& bytes, unsigned data_id) {
    QZ_AC_PDU_Data_t record;
    if (bytes.size() != sizeof record) return std::string();
    std::memcpy(&record, bytes.data(), sizeof record);
    if (record.data_id != data_id) {
        return "it holds the record of data id " + std::to_string(record.data_id) +
               ", not of this device";
    }
    // The first bad input in table order is the one reported.
    for (const InputFacts& input : kInputFacts) {
        const unsigned status = bytes[input.record_offset];
        if (status > 1) {
            return std::string(input.value_name) + " is " + std::to_string(status) +
                   ", not a status (0 or 1)";
        }
    }
    return std::string();
}

RecordStamp ReadRecordStamp(const std::vector<unsigned char>& bytes) {
    RecordStamp result;
    QZ_AC_PDU_Data_t record;
    if (bytes.size() != sizeof record) return result;
    std::memcpy(&record, bytes.data(), sizeof record);
    const ttime_t stamp = record.ttime;
    result.text = StampText(stamp);
    // Set before the checks, so that each early return below leaves the stamp invalid but with its
    // text.
    result.kind = RecordStamp::kInvalid;
    const unsigned year = stamp.year;
    const unsigned month = stamp.month;
    // The month must be checked before it indexes kDays.
    if (year < 1970 || year > 9999 || month < 1 || month > 12) return result;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 gives February 29 days; 2100, divisible by 100 but not by 400, gives 28.
    const unsigned days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (stamp.day < 1 || stamp.day > days || stamp.hour > 23 || stamp.minute > 59 ||
        stamp.second > 59) {
        return result;
    }
    std::tm local{};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    local.tm_year = static_cast<int>(year) - 1900;
    local.tm_mon = static_cast<int>(month) - 1;
    local.tm_mday = stamp.day;
    local.tm_hour = stamp.hour;
    local.tm_min = stamp.minute;
    local.tm_sec = stamp.second;
    // Lets mktime work out whether daylight saving time applies, as the record does not say.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1)) return result;
    result.kind = RecordStamp::kTime;
    result.time = time;
    return result;
}
