#pragma once

#include <string>
#include <vector>

#include <json/value.h>

// Decodes a QZ_AC_PDU record (QZ_AC_PDU_Data_t, as the plug-in running in
// this process wrote it) into `event` as "recordDataId", one member per
// value name of the driver and "time" ("YYYY-MM-DD hh:mm:ss"). Records of
// any other length are given as "bytes", in hexadecimal.
void DecodeRecord(const std::vector<unsigned char>& bytes, Json::Value& event);

// Two hexadecimal digits per byte, separated by spaces.
std::string HexBytes(const std::vector<unsigned char>& bytes);
