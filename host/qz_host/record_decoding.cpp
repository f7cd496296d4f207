/*
 * Turns the raw bytes of a record into JSON, into a reason to reject a cached copy, or into a
 * local time. The three record functions each compare the byte count with the size of
 * QZ_AC_PDU_Data_t before they copy into the struct, and each answers another length in its own
 * way. Status bytes are taken from the raw bytes at the offsets in kInputFacts, so the JSON and
 * the cache check follow the same table.
 */
#include "host/qz_host/record_decoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"

std::string HexBytes(const std::vector<unsigned char>& bytes) {
    std::string text;
    // Two digits and the terminating zero take three of these four bytes.
    char pair[4];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

void DecodeRecord(const std::vector<unsigned char>& bytes, Json::Value& event) {
    event["length"] = static_cast<Json::UInt>(bytes.size());
    QZ_AC_PDU_Data_t record;
    if (bytes.size() != sizeof record) {
        event["bytes"] = HexBytes(bytes);
        return;
    }
    // Copying avoids the alignment and aliasing trouble of a struct pointer into the vector; the
    // length test above makes the sizes equal.
    std::memcpy(&record, bytes.data(), sizeof record);
    event["recordDataId"] = Json::UInt{record.data_id};
    // The offsets are used without a bounds check, so each one in the table must lie within the
    // record.
    for (const InputFacts& input : kInputFacts) {
        event[input.value_name] = Json::UInt{bytes[input.record_offset]};
    }
    const ttime_t stamp = record.ttime;
    char time[40];
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{stamp.year},
                  unsigned{stamp.month}, unsigned{stamp.day}, unsigned{stamp.hour},
                  unsigned{stamp.minute}, unsigned{stamp.second});
    event["time"] = time;
}

std::string CachedRecordProblem(const std::vector<unsigned char>& bytes, unsigned data_id) {
    QZ_AC_PDU_Data_t record;
    if (bytes.size() != sizeof record) return std::string();
    std::memcpy(&record, bytes.data(), sizeof record);
    if (record.data_id != data_id) {
        return "it holds the record of data id " + std::to_string(record.data_id) +
               ", not of this device";
    }
    for (const InputFacts& input : kInputFacts) {
        const unsigned status = bytes[input.record_offset];
        // The first such input in table order ends the check; a byte of 2 is reported as "is 2".
        if (status > 1) {
            return std::string(input.value_name) + " is " + std::to_string(status) +
                   ", not a status (0 or 1)";
        }
    }
    return std::string();
}

std::optional<std::time_t> RecordTime(const std::vector<unsigned char>& bytes) {
    QZ_AC_PDU_Data_t record;
    if (bytes.size() != sizeof record) return std::nullopt;
    std::memcpy(&record, bytes.data(), sizeof record);
    const ttime_t stamp = record.ttime;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    local.tm_year = stamp.year - 1900;
    local.tm_mon = stamp.month - 1;
    local.tm_mday = stamp.day;
    local.tm_hour = stamp.hour;
    local.tm_min = stamp.minute;
    local.tm_sec = stamp.second;
    // A negative value lets mktime work out whether daylight saving time applies.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1)) return std::nullopt;
    return time;
}
