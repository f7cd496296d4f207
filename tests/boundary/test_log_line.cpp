// A diagnostic line holds its bytes whatever their length: numbers are
// written in decimal wherever the line stands, short ones straight into its
// buffer and the others through the general path, and a line that outgrows
// its buffer keeps every byte. Each line reaches the stream as one write and
// one flush. LogPieces writes the same bytes as LogLine.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iostream>
#include <streambuf>
#include <string>

#include "unidata/log_line.h"

namespace {

// Records what reaches it, write by write, and counts the flushes.
class RecordingBuffer : public std::streambuf {
public:
    std::string text;
    int writes = 0;
    int flushes = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<std::size_t>(n));
        ++writes;
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            text.push_back(static_cast<char>(c));
            ++writes;
        }
        return c;
    }
    int sync() override {
        ++flushes;
        return 0;
    }
};

struct LineCase {
    const char* name;
    std::size_t lead;  // characters of text before the number
    std::function<void(LogLine&)> append;
    std::string number;  // as the number reads in decimal
};

class LogLineText : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineText, WritesTheTextAndTheNumberAsOneFlushedLine) {
    const LineCase& c = GetParam();
    const std::string lead(c.lead, 'x');
    RecordingBuffer out;
    std::streambuf* const previous = std::cout.rdbuf(&out);
    {
        LogLine line;
        line << std::string_view(lead);
        c.append(line);
        line << " end";
        line.Emit();
    }
    std::cout.rdbuf(previous);
    EXPECT_EQ(out.text, lead + c.number + " end\n");
    EXPECT_EQ(out.writes, 1);
    EXPECT_EQ(out.flushes, 1);
}

auto Int(int v) {
    return [v](LogLine& line) { line << v; };
}
auto Unsigned(unsigned v) {
    return [v](LogLine& line) { line << v; };
}
auto UnsignedLong(unsigned long v) {
    return [v](LogLine& line) { line << v; };
}
auto LongLong(long long v) {
    return [v](LogLine& line) { line << v; };
}

// The line's own buffer holds 200 characters.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LogLineText,
    ::testing::Values(
        LineCase{"ZeroAtTheStart", 0, Int(0), "0"}, LineCase{"NineUnsigned", 5, Unsigned(9), "9"},
        LineCase{"TenIsTwoDigits", 5, Unsigned(10), "10"},
        LineCase{"MinusOneIsNotADigit", 5, Int(-1), "-1"},
        LineCase{"LowestInt", 5, Int(INT_MIN), std::to_string(INT_MIN)},
        LineCase{"HighestUnsigned", 5, Unsigned(UINT_MAX), std::to_string(UINT_MAX)},
        LineCase{"SizeDigit", 5, UnsignedLong(7), "7"},
        LineCase{"SizeOfManyDigits", 5, UnsignedLong(ULONG_MAX), std::to_string(ULONG_MAX)},
        LineCase{"LowestLongLong", 5, LongLong(LLONG_MIN), std::to_string(LLONG_MIN)},
        LineCase{"DigitInTheLastPlace", 199, Unsigned(4), "4"},
        LineCase{"DigitJustPastTheBuffer", 200, Unsigned(4), "4"},
        LineCase{"NewlineJustPastTheBuffer", 195, Unsigned(4), "4"},
        LineCase{"NumberAcrossTheBuffersEnd", 190, Int(-123456789), "-123456789"},
        LineCase{"NumbersAfterTheLineOutgrewTheBuffer", 300, Int(3), "3"},
        LineCase{"LongNumberAfterTheLineOutgrewTheBuffer", 300, LongLong(-42), "-42"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// What one line writer puts on std::cout.
template <typename Writer>
RecordingBuffer Written(Writer write) {
    RecordingBuffer out;
    std::streambuf* const previous = std::cout.rdbuf(&out);
    write();
    std::cout.rdbuf(previous);
    return out;
}

// The pieces as LogPieces writes them, against LogLine's line of them.
template <typename... Pieces>
void ExpectPiecesWrittenAsLogLine(const Pieces&... pieces) {
    const RecordingBuffer expected = Written([&] { (LogLine() << ... << pieces).Emit(); });
    const RecordingBuffer out = Written([&] { LogPieces(pieces...); });
    EXPECT_EQ(out.text, expected.text);
    EXPECT_EQ(out.writes, 1);
    EXPECT_EQ(out.flushes, 1);
}

TEST(LogPieces, WritesLogLinesBytesForEveryNumber) {
    ExpectPiecesWrittenAsLogLine("n:", 0);
    ExpectPiecesWrittenAsLogLine("n:", 9u, " of ", 10u);
    ExpectPiecesWrittenAsLogLine("n:", -1, " ", 255, " ", 256u, " ", INT_MIN, " ", INT_MAX);
    ExpectPiecesWrittenAsLogLine("n:", UINT_MAX, " ", ULONG_MAX, " ", 7ul, " ", std::size_t{0});
    ExpectPiecesWrittenAsLogLine(LLONG_MIN, LLONG_MAX, ULLONG_MAX, -9ll, 10ll);
}

// Texts within their room are copied; one beyond it sends the whole line
// through LogLine, whose bytes are the same.
TEST(LogPieces, WritesTextsOfAnyLength) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{300}}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        ExpectPiecesWrittenAsLogLine("t:", std::string_view(text), " ", -12, "!");
        ExpectPiecesWrittenAsLogLine(std::string_view(text), std::string_view(text), 4u);
    }
}

}  // namespace
