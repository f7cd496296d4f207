# Configure-time checks for library features that older toolchains lack; each
# picks a fallback that gives the same results.
include(CheckCXXSourceCompiles)

# Floating-point std::to_chars: libstdc++ has it from GCC 11 on. Without it,
# numbers are written with snprintf under the C locale (unidata/float_to_chars).
check_cxx_source_compiles([[
#include <charconv>
int main() {
    char text[32];
    return std::to_chars(text, text + sizeof text, 0.5, std::chars_format::general, 6).ptr == text;
}
]] QZ_HAVE_FLOAT_TO_CHARS)
if(QZ_HAVE_FLOAT_TO_CHARS)
  add_compile_definitions(QZ_HAVE_FLOAT_TO_CHARS=1)
endif()
