#pragma once

// Cache files as qz-host reads them: records of QZ_AC_PDU made by a test.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace qz::test {

// A record as device `data_id` publishes it, stamped at `stamp` (local time).
inline std::string Record(unsigned data_id, int value1, int value2, int value3, std::time_t stamp) {
    std::tm local{};
    localtime_r(&stamp, &local);
    const unsigned year = static_cast<unsigned>(local.tm_year + 1900);
    const char bytes[14] = {static_cast<char>(data_id & 0xFF),
                            static_cast<char>((data_id >> 8) & 0xFF),
                            static_cast<char>((data_id >> 16) & 0xFF),
                            static_cast<char>(data_id >> 24),
                            static_cast<char>(value1),
                            static_cast<char>(value2),
                            static_cast<char>(value3),
                            static_cast<char>(year & 0xFF),
                            static_cast<char>(year >> 8),
                            static_cast<char>(local.tm_mon + 1),
                            static_cast<char>(local.tm_mday),
                            static_cast<char>(local.tm_hour),
                            static_cast<char>(local.tm_min),
                            static_cast<char>(local.tm_sec)};
    return std::string(bytes, sizeof bytes);
}

// A whole record of device 17: fourteen bytes, its data id, statuses 0 or 1.
inline ::testing::AssertionResult IsWholeRecordOf17(const std::string& bytes) {
    if (bytes.size() != 14) {
        return ::testing::AssertionFailure() << bytes.size() << " bytes";
    }
    if (bytes.compare(0, 4, std::string("\x11\0\0\0", 4)) != 0) {
        return ::testing::AssertionFailure() << "another data id";
    }
    for (int i = 4; i < 7; ++i) {
        if (bytes[i] != 0 && bytes[i] != 1) {
            return ::testing::AssertionFailure() << "status byte " << int{bytes[i]};
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qz::test
