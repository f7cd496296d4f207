#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The driver's diagnostic lines that a timeline draws from (without the
// prefix that qz-host puts before the plug-in's lines).

// "QZ_AC_PDU::process di1_:1 read_value:0 mode:0 value:0": the level an
// input read in a round and the status it gave.
struct SampleLine {
    std::size_t input = 0;  // 0 for di1
    int level = 0;
    int status = 0;
};
std::optional<SampleLine> ParseSampleLine(std::string_view line);

// "QZ_AC_PDU alarm delay di1: alarm absorbed after 4.5 s (delay 5 s)": an
// input's alarm delay decided something. Seconds may be whole or decimal.
struct DelayLine {
    enum Kind { kRaised, kCleared, kAlarmAbsorbed, kRecoveryAbsorbed };
    std::size_t input = 0;
    Kind kind = kRaised;
    double elapsed = 0;  // the first seconds of the line: 4.5
    std::string detail;  // "alarm absorbed after 4.5 s (delay 5 s)"
};

// Nothing for a line that is no delay line; throws TimelineError for one
// that starts as a delay line and does not read as one.
std::optional<DelayLine> ParseDelayLine(std::string_view line);
