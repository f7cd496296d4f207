#include "unidata/log_line.h"

#include "unidata/float_to_chars.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

template <typename Number>
std::size_t FormatInteger(Number value, char* out, std::size_t size) {
    return static_cast<std::size_t>(std::to_chars(out, out + size, value).ptr - out);
}

}  // namespace

std::size_t FormatGeneral(double value, int precision, char* out) {
    // to_chars spells the non-finite values as printf does except for the
    // sign of a NaN, which printf shows; keep printf's spelling.
    if (std::isnan(value)) {
        const char* text = std::signbit(value) ? "-nan" : "nan";
        std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return length;
    }
    return static_cast<std::size_t>(ToCharsGeneral(out, out + 32, value, precision) - out);
}

void LogLine::Spill(const char* text, std::size_t length) {
    if (spill_.empty()) spill_.assign(inline_, length_);
    spill_.append(text, length);
}


LogLine& LogLine::operator<<(int value) {
    char buffer[16];
    Append(buffer, FormatInteger(value, buffer, sizeof buffer));
    return *this;
}

LogLine& LogLine::operator<<(unsigned value) {
    char buffer[16];
    Append(buffer, FormatInteger(value, buffer, sizeof buffer));
    return *this;
}

LogLine& LogLine::operator<<(long long value) {
    char buffer[24];
    Append(buffer, FormatInteger(value, buffer, sizeof buffer));
    return *this;
}

LogLine& LogLine::operator<<(unsigned long long value) {
    char buffer[24];
    Append(buffer, FormatInteger(value, buffer, sizeof buffer));
    return *this;
}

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
    // Straight to the stream's buffer: one piece, then one flush.
    if (std::streambuf* out = std::cout.rdbuf()) {
        out->sputn(text, length);
        out->pubsync();
    } else {
        std::cout.setstate(std::ios::badbit);
    }
    length_ = 0;
    spill_.clear();
}
