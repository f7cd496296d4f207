#pragma once

// Writes `value` as printf's "%.*g" writes it under the C locale, into
// [first, last), and returns the end of what it wrote, as std::to_chars
// with std::chars_format::general does; NaN's sign is left to the caller.
// `precision` is at most 48. A library without the floating-point std::to_chars (libstdc++ before
// GCC 11) gets the same bytes from snprintf under the C locale instead.
char* ToCharsGeneral(char* first, char* last, double value, int precision);

// The snprintf form, always built, so that a test can hold the two side by
// side where both exist.
char* ToCharsGeneralPrintf(char* first, char* last, double value, int precision);
