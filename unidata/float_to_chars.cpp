#include "unidata/float_to_chars.h"

#include <locale.h>

#include <cstdio>
#include <cstring>

#if QZ_HAVE_FLOAT_TO_CHARS
#include <charconv>
#endif

namespace {

// The C locale, made once; snprintf runs under it on the calling thread
// only, so a host that sets another locale for its process changes nothing.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t());
    return locale;
}

}  // namespace

char* ToCharsGeneralPrintf(char* first, char* last, double value, int precision) {
    // "%.*g" writes at most `precision` digits and eight more characters
    // (sign, point, leading "0.000" or exponent), so any precision the
    // header allows fits here.
    char buffer[64];
    const locale_t previous = uselocale(CLocale());
    const int length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    uselocale(previous);
    if (length < 0 || length >= static_cast<int>(sizeof buffer) || length > last - first) {
        return last;
    }
    std::memcpy(first, buffer, static_cast<std::size_t>(length));
    return first + length;
}

char* ToCharsGeneral(char* first, char* last, double value, int precision) {
#if QZ_HAVE_FLOAT_TO_CHARS
    return std::to_chars(first, last, value, std::chars_format::general, precision).ptr;
#else
    return ToCharsGeneralPrintf(first, last, value, precision);
#endif
}
