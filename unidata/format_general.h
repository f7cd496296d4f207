#pragma once

#include <cstddef>

// Writes a number the way printf's "%.*g" does, into `out` (at least 32
// bytes); returns the length. Locale-independent.
std::size_t FormatGeneral(double value, int precision, char* out);
