#include "unidata/log_line.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>

std::size_t FormatGeneral(double value, int precision, char* out) {
    // to_chars spells the non-finite values as printf does except for the
    // sign of a NaN, which printf shows; keep printf's spelling.
    if (std::isnan(value)) {
        const char* text = std::signbit(value) ? "-nan" : "nan";
        std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return length;
    }
    auto result = std::to_chars(out, out + 32, value, std::chars_format::general, precision);
    return static_cast<std::size_t>(result.ptr - out);
}

void LogLine::Spill(const char* text, std::size_t length) {
    if (spill_.empty()) spill_.assign(inline_, length_);
    spill_.append(text, length);
}

template <typename Number>
LogLine& LogLine::AppendNumber(Number value) {
    char digits[kNumberRoom];
    const bool in_place = spill_.empty() && kInline - length_ >= kNumberRoom;
    char* const out = in_place ? inline_ + length_ : digits;
    const auto length =
        static_cast<std::size_t>(std::to_chars(out, out + kNumberRoom, value).ptr - out);
    if (in_place) {
        length_ += length;
    } else {
        Append(digits, length);
    }
    return *this;
}

LogLine& LogLine::operator<<(int value) { return AppendNumber(value); }
LogLine& LogLine::operator<<(unsigned value) { return AppendNumber(value); }
LogLine& LogLine::operator<<(long long value) { return AppendNumber(value); }
LogLine& LogLine::operator<<(unsigned long long value) { return AppendNumber(value); }

LogLine& LogLine::operator<<(float value) {
    char buffer[32];
    Append(buffer, FormatGeneral(static_cast<double>(value), 6, buffer));
    return *this;
}

void LogLine::Emit() {
    Append("\n", 1);
    const bool inline_only = spill_.empty();
    const char* text = inline_only ? inline_ : spill_.data();
    const auto length = static_cast<std::streamsize>(inline_only ? length_ : spill_.size());
    std::cout.write(text, length);
    std::cout.flush();
    length_ = 0;
    spill_.clear();
}
