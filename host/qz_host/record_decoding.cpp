#include "host/qz_host/record_decoding.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "drivers/qz_ac_pdu/qz_ac_pdu_data.h"
#include "drivers/qz_ac_pdu/qz_ac_pdu_facts.h"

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

void DecodeRecord(const std::vector<unsigned char>& bytes, Json::Value& event) {
    event["length"] = static_cast<Json::UInt>(bytes.size());
    QZ_AC_PDU_Data_t record;
    if (bytes.size() != sizeof record) {
        event["bytes"] = HexBytes(bytes);
        return;
    }
    std::memcpy(&record, bytes.data(), sizeof record);
    event["recordDataId"] = Json::UInt{record.data_id};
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
