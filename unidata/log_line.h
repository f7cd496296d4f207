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
    // Provided, so that LogLine() leaves the buffer unfilled rather than
    // zeroing it first.
    LogLine() {}
    // A line that never spilled has no string to destroy.
    ~LogLine() {
        if (length_ == kSpilled) DestroySpill();
    }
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
    // A single digit, the usual case of a round's numbers, goes straight in.
    LogLine& operator<<(int value) {
        if (static_cast<unsigned>(value) < 10) return *this << static_cast<unsigned>(value);
        return AppendNumber(value);
    }
    LogLine& operator<<(unsigned value) {
        if (value < 10 && length_ < kInline) {
            inline_[length_++] = static_cast<char>('0' + value);
            return *this;
        }
        return AppendNumber(value);
    }
    LogLine& operator<<(long long value);
    LogLine& operator<<(unsigned long long value);
    LogLine& operator<<(unsigned long value) {
        if (value < 10) return *this << static_cast<unsigned>(value);
        return *this << static_cast<unsigned long long>(value);
    }
    // Six significant digits, as an output stream writes a float by default.
    LogLine& operator<<(float value);

    // Ends the line, writes it and flushes the stream; a LogLine holds one
    // line and is done with after this.
    void Emit() {
        if (length_ < kInline) {
            inline_[length_++] = '\n';
            Write(inline_, length_);
            return;
        }
        EmitLong();
    }

private:
    // Room for any 64-bit integer in decimal, sign included.
    static constexpr std::size_t kNumberRoom = 20;

    void Append(const char* text, std::size_t length) {
        if (length_ + length <= kInline) {
            std::memcpy(inline_ + length_, text, length);
            length_ += length;
            return;
        }
        Spill(text, length);
    }
    void Spill(const char* text, std::size_t length);
    void DestroySpill() noexcept;
    // Emit for a line that does not fit the inline buffer with its newline.
    void EmitLong();
    // One write and one flush of std::cout.
    static void Write(const char* text, std::size_t length);

    // Decimal digits, straight into the line where they fit.
    LogLine& AppendNumber(int value);
    LogLine& AppendNumber(unsigned value);
    template <typename Number>
    LogLine& AppendDigits(Number value);

    static constexpr std::size_t kInline = 200;
    // Past kInline once the line has spilled, so that every inline append
    // fails its room check without looking at spill_.
    static constexpr std::size_t kSpilled = kInline + 1;
    char inline_[kInline];
    std::size_t length_ = 0;
    // Made by the first Spill, when a line outgrows the inline buffer, and
    // alive exactly while length_ is kSpilled: a line that stays inline, as a
    // round's lines do, neither makes nor destroys a string.
    union {
        std::string spill_;
    };
};
