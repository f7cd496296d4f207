#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Builds one diagnostic line and hands it to std::cout in one piece,
// followed by a flush, so that every line reaches the host's log whole and in
// order with whatever else the host writes to the same stream. The stream's
// state counts as for `std::cout << ... << std::endl`: a host that set an
// error bit gets nothing, another buffer gets the line, and a failing write
// sets the error bits and throws if the host's exceptions mask asks for it.
// The line's bytes are always the same: numbers are decimal whatever the
// stream's format flags. Short lines never allocate.
class LogLine {
public:
    LogLine() = default;
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    // A literal, or any constant array that is text to its last character:
    // its length is known where it is written.
    template <std::size_t N>
    LogLine& operator<<(const char (&text)[N]) {
        Append(text, N - 1);
        return *this;
    }
    // A buffer that is filled at run time ends at its first NUL.
    template <std::size_t N>
    LogLine& operator<<(char (&text)[N]) {
        return *this << std::string_view(text);
    }
    LogLine& operator<<(std::string_view text) {
        Append(text.data(), text.size());
        return *this;
    }
    LogLine& operator<<(int value);
    LogLine& operator<<(unsigned value);
    LogLine& operator<<(long long value);
    LogLine& operator<<(unsigned long long value);
    LogLine& operator<<(unsigned long value) {
        return *this << static_cast<unsigned long long>(value);
    }
    // Six significant digits, as an output stream writes a float by default.
    LogLine& operator<<(float value);

    // Ends the line, writes it and flushes the stream.
    void Emit();

private:
    // Room for any 64-bit integer in decimal, sign included.
    static constexpr std::size_t kNumberRoom = 20;

    void Append(const char* text, std::size_t length) {
        if (spill_.empty() && length_ + length <= kInline) {
            std::memcpy(inline_ + length_, text, length);
            length_ += length;
            return;
        }
        Spill(text, length);
    }
    void Spill(const char* text, std::size_t length);

    // Decimal digits, straight into the line where they fit.
    template <typename Number>
    LogLine& AppendNumber(Number value);

    static constexpr std::size_t kInline = 200;
    char inline_[kInline];
    std::size_t length_ = 0;
    std::string spill_;  // used only when a line outgrows the inline buffer
};
