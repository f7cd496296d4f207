#include "unidata/format_general.h"

#include <cmath>
#include <cstring>

#include "unidata/float_to_chars.h"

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
