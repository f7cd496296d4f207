#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include <json/value.h>

// Decodes a QZ_AC_PDU record (QZ_AC_PDU_Data_t, as the plug-in running in
// this process wrote it) into `event` as "recordDataId", one member per
// value name of the driver and "time" ("YYYY-MM-DD hh:mm:ss"). Records of
// any other length are given as "bytes", in hexadecimal.
void DecodeRecord(const std::vector<unsigned char>& bytes, Json::Value& event);

// What is wrong with a published record of `length` bytes for the layout
// DecodeRecord reads: a length of another build's record, said in one
// sentence. Empty for a record of the layout's length.
std::string RecordLengthProblem(std::size_t length);

// Two hexadecimal digits per byte, separated by spaces.
std::string HexBytes(const std::vector<unsigned char>& bytes);

// Why a cached record of the right length is not one that this device
// published: another data id, or a status byte other than 0 and 1. Empty
// when it could be; a record of another length is left to the device.
std::string CachedRecordProblem(const std::vector<unsigned char>& bytes, unsigned data_id);

// A record's time stamp, as a cached record is judged by it.
struct RecordStamp {
    enum Kind { kNotARecord, kInvalid, kTime } kind = kNotARecord;
    std::time_t time = 0;  // with kTime: the local time it names
    std::string text;      // "YYYY-MM-DD hh:mm:ss", as written, unless kNotARecord
};

// The stamp of a record of this driver's length. A stamp is a time when
// every field lies in its range (the year from 1970 to 9999, the day within
// its month) and the local time exists.
RecordStamp ReadRecordStamp(const std::vector<unsigned char>& bytes);
