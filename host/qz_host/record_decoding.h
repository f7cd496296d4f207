#pragma once

#include <string>
#include <vector>

#include <json/value.h>

// Decodes a QZ_AC_PDU record (14 bytes: data id, little-endian, bytes 0-3;
// value1 to value3, bytes 4-6; time stamp: year little-endian, month, day,
// hour, minute, second, bytes 7-13) into `event` as "recordDataId",
// "value1".."value3" and "time" ("YYYY-MM-DD hh:mm:ss"). Records of any
// other length are given as "bytes", in hexadecimal.
void DecodeRecord(const std::vector<unsigned char>& bytes, Json::Value& event);

// Two hexadecimal digits per byte, separated by spaces.
std::string HexBytes(const std::vector<unsigned char>& bytes);
