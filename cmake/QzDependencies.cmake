# Third-party libraries, all from Debian's archive (scripts/install-deps.sh).
# CMake 3.30 and later find Boost through its own package file (Debian ships
# one), which the older FindBoost module warns about otherwise.
if(POLICY CMP0167)
  cmake_policy(SET CMP0167 NEW)
endif()
find_package(Boost 1.74 REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)
# The C library's threads (a library of their own before glibc 2.34).
find_package(Threads REQUIRED)
find_package(yaml-cpp CONFIG QUIET)
if(NOT TARGET yaml-cpp)
  include(MipselYamlCpp OPTIONAL)
endif()
if(NOT TARGET yaml-cpp)
  message(FATAL_ERROR "yaml-cpp not found; run scripts/install-deps.sh")
endif()

# Header-only view of a library: its include directories without linking it.
# The plug-in compiles against jsoncpp and yaml-cpp but leaves their symbols
# to the process that loads it.
function(qz_headers_of name library)
  add_library(${name} INTERFACE)
  get_target_property(dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
  if(dirs)
    target_include_directories(${name} SYSTEM INTERFACE ${dirs})
  endif()
endfunction()

qz_headers_of(qz_jsoncpp_headers jsoncpp_lib)
qz_headers_of(qz_yaml_cpp_headers yaml-cpp)

# Links a library even when nothing references it yet: a host must have
# jsoncpp and yaml-cpp loaded for the plug-in to resolve against.
set(CMAKE_LINK_LIBRARY_USING_QZ_NO_AS_NEEDED
    "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_QZ_NO_AS_NEEDED_SUPPORTED TRUE)
