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

# The yaml-cpp release, as one number (0.6.3 is 603, 0.7.0 is 700), for the
# tests: its own error texts and its nesting limit differ between 0.6 and 0.7
# (docs/porting.md lists them). Taken from its package version, or else from the
# file name of the library found.
set(qz_yaml_cpp_version "${yaml-cpp_VERSION}")
if(qz_yaml_cpp_version STREQUAL "" AND TARGET yaml-cpp)
  get_target_property(qz_yaml_cpp_file yaml-cpp IMPORTED_LOCATION)
  if(qz_yaml_cpp_file)
    file(REAL_PATH "${qz_yaml_cpp_file}" qz_yaml_cpp_file)
    if(qz_yaml_cpp_file MATCHES "\\.so\\.([0-9]+\\.[0-9]+(\\.[0-9]+)?)$")
      set(qz_yaml_cpp_version "${CMAKE_MATCH_1}")
    endif()
  endif()
endif()
if(qz_yaml_cpp_version MATCHES "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?")
  math(EXPR QZ_YAML_CPP_VERSION
       "${CMAKE_MATCH_1} * 10000 + ${CMAKE_MATCH_2} * 100 + 0${CMAKE_MATCH_4}")
  add_compile_definitions(QZ_YAML_CPP_VERSION=${QZ_YAML_CPP_VERSION})
else()
  message(WARNING "yaml-cpp's version not known; tests that depend on it will not build")
endif()
