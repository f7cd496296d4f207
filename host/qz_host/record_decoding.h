#pragma once

#include <ctime>
#include <optional>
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

// Why a cached record of the right length is not one that this device
// published: another data id, or a status byte other than 0 and 1. Empty
// when it could be; a record of another length is left to the device.
std::string CachedRecordProblem(const std::vector<unsigned char>& bytes, unsigned data_id);

// The record's time stamp as a local time, if it is a record and the stamp
// is a time.
std::optional<std::time_t> RecordTime(const std::vector<unsigned char>& bytes);
