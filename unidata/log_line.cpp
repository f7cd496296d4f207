#include "unidata/log_line.h"

#include <charconv>
#include <iostream>

#include "unidata/format_general.h"

namespace {

template <typename Number>
std::size_t FormatInteger(Number value, char* out, std::size_t size) {
    return static_cast<std::size_t>(std::to_chars(out, out + size, value).ptr - out);
}

}  // namespace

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
