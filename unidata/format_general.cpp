#include "unidata/format_general.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
