// The number writer the diagnostics use gives printf's bytes with either of
// its two forms: std::to_chars where the library has it, snprintf under the
// C locale where it does not. The table holds printf's own spelling for the
// cases that tell spellings apart; both forms are also held to printf over
// many values, on every library.

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "unidata/float_to_chars.h"

namespace {

struct FloatCase {
    const char* name;
    double value;
    int precision;
    const char* text;
};

class FloatText : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatText, BothFormsWritePrintfsSpelling) {
    const FloatCase& c = GetParam();
    for (auto* form : {&ToCharsGeneral, &ToCharsGeneralPrintf}) {
        char out[40];
        std::memset(out, '#', sizeof out);
        char* end = form(out, out + 32, c.value, c.precision);
        EXPECT_EQ(std::string(out, end), c.text);
        EXPECT_EQ(out[end - out], '#');  // nothing written past the end
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, FloatText,
    ::testing::Values(
        FloatCase{"zero", 0.0, 6, "0"}, FloatCase{"negative_zero", -0.0, 6, "-0"},
        FloatCase{"integral", 230.0, 6, "230"},
        FloatCase{"six_digits_rounded", 3.14159265, 6, "3.14159"},
        FloatCase{"fixed_at_precision_minus_one", 123456.0, 6, "123456"},
        FloatCase{"exponent_at_precision", 1234567.0, 6, "1.23457e+06"},
        FloatCase{"fixed_down_to_ten_to_minus_four", 0.0001, 6, "0.0001"},
        FloatCase{"exponent_below_ten_to_minus_four", 0.00001, 6, "1e-05"},
        FloatCase{"trailing_zeros_dropped", 2.5, 9, "2.5"},
        FloatCase{"float_widened", static_cast<double>(220.1f), 9, "220.100006"},
        FloatCase{"seventeen_digits", 0.1, 17, "0.10000000000000001"},
        FloatCase{"half_to_even_down", 2.5, 1, "2"}, FloatCase{"half_to_even_up", 3.5, 1, "4"},
        FloatCase{"precision_zero_as_one", 123.0, 0, "1e+02"},
        FloatCase{"negative_precision_as_six", 3.14159265, -1, "3.14159"},
        FloatCase{"three_digit_exponent", 1e300, 9, "1e+300"},
        FloatCase{"largest", DBL_MAX, 17, "1.7976931348623157e+308"},
        FloatCase{"smallest_subnormal", 4.9406564584124654e-324, 17, "4.9406564584124654e-324"},
        FloatCase{"infinity", std::numeric_limits<double>::infinity(), 6, "inf"},
        FloatCase{"negative_infinity", -std::numeric_limits<double>::infinity(), 6, "-inf"}),
    [](const auto& info) { return std::string(info.param.name); });

// A destination too small for the text gets nothing, and the end returned
// is the destination's end, as std::to_chars reports it.
TEST(FloatText, TooSmallADestinationIsLeftAlone) {
    for (auto* form : {&ToCharsGeneral, &ToCharsGeneralPrintf}) {
        char out[8] = "#######";
        EXPECT_EQ(form(out, out + 5, 1234567.0, 6), out + 5);
        EXPECT_STREQ(out, "#######");
    }
}

// printf's own "%.*g", as the test program (under the C locale) writes it.
std::string PrintfSpelling(double value, int precision) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*g", precision, value);
    return std::string(text, static_cast<std::size_t>(length));
}

// Both forms against printf itself: where the library has std::to_chars this
// holds it to printf's spelling, and the snprintf form's handling of the
// locale and the destination everywhere. Random bit patterns cover every
// exponent and the subnormals; small integers and their tenths cover the
// values a site reports; the precisions are every one up to 17.
TEST(FloatText, BothFormsWritePrintfsSpellingOverManyValues) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 random(20261221);
    std::uniform_int_distribution<std::uint64_t> bits;
    auto compare = [&](double value) {
        if (std::isnan(value)) return;
        for (int precision = 0; precision <= 17; ++precision) {
            const std::string expected = PrintfSpelling(value, precision);
            for (auto* form : {&ToCharsGeneral, &ToCharsGeneralPrintf}) {
                char out[32];
                ASSERT_EQ(std::string(out, form(out, out + 32, value, precision)), expected)
                    << "value bits " << std::hexfloat << value << " precision " << precision;
            }
        }
    };
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t pattern = bits(random);
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        compare(value);
        float narrow;
        std::uint32_t narrow_pattern = static_cast<std::uint32_t>(pattern);
        std::memcpy(&narrow, &narrow_pattern, sizeof narrow);
        compare(static_cast<double>(narrow));
    }
    for (int tenths = -100000; tenths <= 100000; tenths += 7) compare(tenths / 10.0);
}

}  // namespace
