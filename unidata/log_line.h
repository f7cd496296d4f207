#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// Hands a whole line, its newline included, to std::cout with one write and
// one flush, with the stream's state counted as for `std::cout << line <<
// std::endl` (see LogLine).
void WriteLogLine(const char* text, std::size_t length);

// Room for any 64-bit integer in decimal, sign included.
inline constexpr std::size_t kDigitsRoom = 20;

// Decimal digits of a number at `out`, which has kDigitsRoom; returns the end
// of the digits.
char* PutDigits(char* out, int value);
char* PutDigits(char* out, unsigned value);
char* PutDigits(char* out, long value);
char* PutDigits(char* out, unsigned long value);
char* PutDigits(char* out, long long value);
char* PutDigits(char* out, unsigned long long value);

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
            WriteLogLine(inline_, length_);
            return;
        }
        EmitLong();
    }

private:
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

namespace log_pieces {

// Room kept for each text piece whose length is known only at run time; a
// line whose texts need more takes LogLine instead.
inline constexpr std::size_t kTextRoom = 32;

// Text of a length known where it is written: one copy of that length.
template <std::size_t N>
char* Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}
inline char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}
// A single digit, the usual case of a round's numbers, directly, in place
// even where the build optimises for size (which would make a call of it).
template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
__attribute__((always_inline)) inline char* Put(char* out, Number value) {
    if (static_cast<std::make_unsigned_t<Number>>(value) < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    return PutDigits(out, value);
}

template <typename Piece>
constexpr std::size_t RoomOf() {
    if constexpr (std::is_array_v<Piece>) {
        return std::extent_v<Piece> - 1;
    } else if constexpr (std::is_integral_v<Piece>) {
        return kDigitsRoom;
    } else {
        static_assert(std::is_same_v<Piece, std::string_view>, "a text, a literal or a number");
        return kTextRoom;
    }
}

template <typename Piece>
std::size_t TextLength(const Piece& piece) {
    if constexpr (std::is_same_v<Piece, std::string_view>) {
        return piece.size();
    } else {
        (void)piece;
        return 0;
    }
}

template <typename Piece>
constexpr std::size_t TextRoomOf() {
    return std::is_same_v<Piece, std::string_view> ? kTextRoom : 0;
}

// The pieces and the newline at `out`; returns the line's length.
template <typename... Pieces>
std::size_t PutLine(char* out, const Pieces&... pieces) {
    char* end = out;
    ((end = Put(end, pieces)), ...);
    *end++ = '\n';
    return static_cast<std::size_t>(end - out);
}

}  // namespace log_pieces

// One diagnostic line of literals, numbers and short texts, written as
// LogLine writes it, byte for byte, into a buffer on the stack that its
// pieces' types size: each literal a copy of its known length, each single
// digit one byte, the other numbers through std::to_chars. A line whose texts
// outgrow their room is built on the heap instead.
template <typename... Pieces>
void LogPieces(const Pieces&... pieces) {
    namespace lp = log_pieces;
    constexpr std::size_t kRoom = (lp::RoomOf<Pieces>() + ... + 1);
    constexpr std::size_t kTextsRoom = (lp::TextRoomOf<Pieces>() + ... + 0);
    if constexpr (kTextsRoom != 0) {
        const std::size_t texts = (lp::TextLength(pieces) + ... + 0);
        if (texts > kTextsRoom) {
            std::string line(kRoom - kTextsRoom + texts, '\n');
            WriteLogLine(line.data(), lp::PutLine(line.data(), pieces...));
            return;
        }
    }
    char line[kRoom];
    WriteLogLine(line, lp::PutLine(line, pieces...));
}
