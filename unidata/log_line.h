#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Builds one diagnostic line and writes it to std::cout in one piece,
// followed by a flush, so that every line reaches the host's log whole and in
// order with whatever else the host writes to the same stream. Short lines
// never allocate.
class LogLine {
public:
    LogLine() = default;
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    LogLine& operator<<(std::string_view text) {
        Append(text.data(), text.size());
        return *this;
    }
    LogLine& operator<<(const char* text) { return *this << std::string_view(text); }
    LogLine& operator<<(const std::string& text) { return *this << std::string_view(text); }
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
    void Append(const char* text, std::size_t length) {
        if (spill_.empty() && length_ + length <= kInline) {
            std::memcpy(inline_ + length_, text, length);
            length_ += length;
            return;
        }
        Spill(text, length);
    }
    void Spill(const char* text, std::size_t length);

    static constexpr std::size_t kInline = 200;
    char inline_[kInline];
    std::size_t length_ = 0;
    std::string spill_;  // used only when a line outgrows the inline buffer
};
