/*
 * Gathers a log line in a 200-byte inline buffer, moves it to a heap string once it outgrows that,
 * and passes it to std::cout as one write and one flush. Appends and the final newline share the
 * same room check, and length_ both counts the inline bytes and tells which storage is live.
 */
#include "unidata/log_line.h"

#include <charconv>
#include <iostream>
#include <new>

#include "unidata/format_general.h"

void LogLine::Spill(const char* text, std::size_t length) {
    if (length_ != kSpilled) {
        // The string copies the inline bytes before length_ turns into the tag 201, which loses
        // their count. If the allocation throws, length_ still says that no string exists, so the
        // destructor leaves the union alone.
        new (&spill_) std::string(inline_, length_);
        length_ = kSpilled;
    }
    spill_.append(text, length);
}

void LogLine::DestroySpill() noexcept { spill_.~basic_string(); }

template <typename Number>
LogLine& LogLine::AppendDigits(Number value) {
    char digits[kDigitsRoom];
    // Room is checked for the longest number, not this one: at length 180 the digits go straight
    // in, at 181 they pass through the local array. A spilled line's 201 fails too.
    const bool in_place = length_ + kDigitsRoom <= kInline;
    char* const out = in_place ? inline_ + length_ : digits;
    const auto length = static_cast<std::size_t>(PutDigits(out, value) - out);
    if (in_place) {
        length_ += length;
    } else {
        Append(digits, length);
    }
    return *this;
}

LogLine& LogLine::AppendNumber(int value) { return AppendDigits(value); }
LogLine& LogLine::AppendNumber(unsigned value) { return AppendDigits(value); }
LogLine& LogLine::operator<<(long long value) { return AppendDigits(value); }
LogLine& LogLine::operator<<(unsigned long long value) { return AppendDigits(value); }

LogLine& LogLine::operator<<(float value) {
    char buffer[32];
    Append(buffer, FormatGeneral(static_cast<double>(value), 6, buffer));
    return *this;
}

void WriteLogLine(const char* text, std::size_t length) {
    std::cout.write(text, static_cast<std::streamsize>(length));
    // An unformatted write leaves the field width; `<<` would have used it.
    // Reset only a width the host set, so that devices polled on threads of
    // their own do not all write the stream's state every line.
    if (std::cout.width() != 0) std::cout.width(0);
    std::cout.flush();
}

void LogLine::EmitLong() {
    // A line of exactly 200 bytes arrives here still inline, and this newline makes it spill.
    Append("\n", 1);
    if (length_ != kSpilled) {
        WriteLogLine(inline_, length_);
    } else {
        WriteLogLine(spill_.data(), spill_.size());
    }
}

namespace {

template <typename Number>
char* Digits(char* out, Number value) {
    // The error code needs no check: the longest results, -9223372036854775808 and
    // 18446744073709551615, take exactly 20 characters. No NUL is written.
    return std::to_chars(out, out + kDigitsRoom, value).ptr;
}

}  // namespace

char* PutDigits(char* out, int value) { return Digits(out, value); }
char* PutDigits(char* out, unsigned value) { return Digits(out, value); }
char* PutDigits(char* out, long value) { return Digits(out, value); }
char* PutDigits(char* out, unsigned long value) { return Digits(out, value); }
char* PutDigits(char* out, long long value) { return Digits(out, value); }
char* PutDigits(char* out, unsigned long long value) { return Digits(out, value); }
