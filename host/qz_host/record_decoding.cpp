#include "host/qz_host/record_decoding.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::size_t kRecordLength = 14;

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

void DecodeRecord(const std::vector<unsigned char>& bytes, Json::Value& event) {
    event["length"] = static_cast<Json::UInt>(bytes.size());
    if (bytes.size() != kRecordLength) {
        event["bytes"] = HexBytes(bytes);
        return;
    }
    const std::uint32_t data_id = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                  (static_cast<std::uint32_t>(bytes[3]) << 24);
    event["recordDataId"] = static_cast<Json::UInt>(data_id);
    event["value1"] = Json::UInt{bytes[4]};
    event["value2"] = Json::UInt{bytes[5]};
    event["value3"] = Json::UInt{bytes[6]};
    const unsigned year = bytes[7] | (bytes[8] << 8);
    char time[40];
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", year, unsigned{bytes[9]},
                  unsigned{bytes[10]}, unsigned{bytes[11]}, unsigned{bytes[12]},
                  unsigned{bytes[13]});
    event["time"] = time;
}
