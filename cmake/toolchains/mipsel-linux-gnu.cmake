# Cross build for a Linux target with a GCC cross toolchain: by default
# Debian's MIPS32 little-endian one with Debian's multiarch packages
# (scripts/install-mipsel-deps.sh installs them), or a vendor SDK given by
# three settings, each a cache variable or else an environment variable of
# the same name:
#
#   QZ_SDK_TRIPLE    target triple (default mipsel-linux-gnu); its first
#                    part is the processor, and the multiarch folder name
#   QZ_SDK_COMPILER  compiler prefix ending in "-" (default "<triple>-"), or
#                    the path of the C++ compiler; a prefix may hold a folder:
#                    /opt/sdk/bin/mipsel-linux-gnu-
#   QZ_SDK_SYSROOT   the target's root with the libraries and headers
#                    (CMAKE_SYSROOT); all of jsoncpp, yaml-cpp, Boost and
#                    GoogleTest are found in it and in nothing else, and the
#                    tests run on its libraries alone. Default: none, the
#                    build machine's multiarch tree.
#
# The presets mipsel, mipsel-release (defaults), sdk and sdk-release (from
# the environment, with QZ_SDK_NAME naming the build folder
# build/sdk-<name>, build/sdk-release-<name>) use this file; from the top of
# the checkout:
#
#   cmake --preset mipsel && cmake --build --preset mipsel -j 8
#   ctest --preset mipsel
#   QZ_SDK_NAME=vendor QZ_SDK_SYSROOT=/opt/sdk/sysroot \
#     QZ_SDK_COMPILER=/opt/sdk/bin/mipsel-linux-gnu- cmake --preset sdk
#
# Without presets, give the file by its full path and set what the presets
# set (Ninja, the build type, warnings as errors), for example:
#
#   cmake -S . -B build/mipsel -G Ninja -DCMAKE_BUILD_TYPE=Debug \
#         -DQZ_WARNINGS_AS_ERRORS=ON \
#         -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mipsel-linux-gnu.cmake"
#   cmake --build build/mipsel && ctest --test-dir build/mipsel
#
# Tests run under qemu-user (CMAKE_CROSSCOMPILING_EMULATOR) with the sysroot,
# or "/" without one, as the target's root.

# Settings from the environment when not given to CMake; try_compile
# projects get them passed on.
foreach(setting QZ_SDK_TRIPLE QZ_SDK_COMPILER QZ_SDK_SYSROOT)
  if(NOT DEFINED ${setting} OR "${${setting}}" STREQUAL "")
    set(${setting} "$ENV{${setting}}")
  endif()
endforeach()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QZ_SDK_TRIPLE QZ_SDK_COMPILER QZ_SDK_SYSROOT)

# The sdk presets name the SDK (their build folder is build/sdk-<name>
# unless -B gives another) and need its sysroot.
if(DEFINED QZ_SDK_NAME)
  if(QZ_SDK_NAME STREQUAL "" OR QZ_SDK_SYSROOT STREQUAL "")
    message(FATAL_ERROR "the sdk presets need QZ_SDK_NAME (a name for the SDK; the build folder "
                        "is build/sdk-<name> without -B, here ${CMAKE_BINARY_DIR}) and "
                        "QZ_SDK_SYSROOT (its sysroot); "
                        "got QZ_SDK_NAME='${QZ_SDK_NAME}' QZ_SDK_SYSROOT='${QZ_SDK_SYSROOT}'")
  endif()
endif()

if(QZ_SDK_TRIPLE STREQUAL "")
  set(QZ_SDK_TRIPLE mipsel-linux-gnu)
endif()
if(QZ_SDK_COMPILER STREQUAL "")
  set(QZ_SDK_COMPILER "${QZ_SDK_TRIPLE}-")
endif()
string(REGEX MATCH "^[^-]+" qz_processor "${QZ_SDK_TRIPLE}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${qz_processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${QZ_SDK_TRIPLE})

# A build folder holds the build for one target root: its cache, the
# libraries found and the emulator belong to that root. Configuring it again
# for another stops before anything of the first is reused.
if(NOT QZ_SDK_SYSROOT STREQUAL "")
  if(NOT IS_DIRECTORY "${QZ_SDK_SYSROOT}")
    message(FATAL_ERROR "QZ_SDK_SYSROOT: no folder ${QZ_SDK_SYSROOT}")
  endif()
  file(REAL_PATH "${QZ_SDK_SYSROOT}" QZ_SDK_SYSROOT)
endif()
set(qz_target "triple ${QZ_SDK_TRIPLE}, sysroot '${QZ_SDK_SYSROOT}'")
if(DEFINED CACHE{QZ_CONFIGURED_TARGET} AND NOT QZ_CONFIGURED_TARGET STREQUAL qz_target)
  message(FATAL_ERROR "${CMAKE_BINARY_DIR} was configured for ${QZ_CONFIGURED_TARGET}, "
                      "now asked for ${qz_target}. One build folder serves one SDK: "
                      "name another SDK with QZ_SDK_NAME (the sdk presets build in "
                      "build/sdk-<name>), or remove this folder.")
endif()
set(QZ_CONFIGURED_TARGET "${qz_target}" CACHE INTERNAL "The target root this folder is built for")

if(QZ_SDK_COMPILER MATCHES "-$")
  set(CMAKE_C_COMPILER ${QZ_SDK_COMPILER}gcc)
  set(CMAKE_CXX_COMPILER ${QZ_SDK_COMPILER}g++)
else()
  set(CMAKE_CXX_COMPILER ${QZ_SDK_COMPILER})
  if(QZ_SDK_COMPILER MATCHES "g\\+\\+(-[0-9.]+)?$")
    string(REGEX REPLACE "g\\+\\+((-[0-9.]+)?)$" "gcc\\1" CMAKE_C_COMPILER "${QZ_SDK_COMPILER}")
  endif()
endif()

# Programs are always the build machine's; libraries and CMake package
# configurations only the target's. Because CMAKE_LIBRARY_ARCHITECTURE is
# the triple, find_library() and find_package() also look in
# <root>/lib/<triple> and <root>/usr/lib/<triple>.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT QZ_SDK_SYSROOT STREQUAL "")
  # Everything of the target comes from the sysroot, headers included.
  set(CMAKE_SYSROOT "${QZ_SDK_SYSROOT}")
  set(CMAKE_FIND_ROOT_PATH "${QZ_SDK_SYSROOT}")
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
else()
  # Debian's layout: the cross C library under /usr/<triple>, the -dev
  # packages' libraries in the multiarch folders of "/", and their headers
  # in /usr/include, shared with the build machine (Boost, yaml-cpp and
  # jsoncpp headers are the same for every architecture). amd64 libraries and
  # configs stay invisible: they are in another multiarch folder.
  set(CMAKE_FIND_ROOT_PATH /usr/${QZ_SDK_TRIPLE} /)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
endif()

# Running target programs: ctest starts every test program through this
# emulator, and gtest_discover_tests lists each program's tests through it
# when ctest starts (DISCOVERY_MODE PRE_TEST), so building runs no target
# program. The host environment (including LD_PRELOAD/LD_LIBRARY_PATH) is
# passed to the guest.
#
# With a sysroot, scripts/sysroot-run runs each program under a static qemu
# with the sysroot as its whole root file system (a private mount namespace;
# needs root): the target's loader, its default folders and its ld.so.cache
# are the sysroot's, and a library the sysroot lacks is not found, as on the
# controller. The checkout and the build tree are visible inside at their
# own paths. QZ_TARGET_LAUNCHER is how a target program starts another (a
# test starting qz-host): the static qemu, inside the same root.
#
# Without a sysroot, "-L /" makes qemu take Debian's libc6:mipsel loader,
# which finds libstdc++, jsoncpp and yaml-cpp in the multiarch folders.
if(NOT QZ_SDK_SYSROOT STREQUAL "")
  find_program(QZ_QEMU_STATIC qemu-${qz_processor}-static)
  if(NOT QZ_QEMU_STATIC)
    message(FATAL_ERROR "qemu-${qz_processor}-static not found: the tests run under a static "
                        "qemu inside the sysroot (Debian's qemu-user-static)")
  endif()
  get_filename_component(qz_checkout "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${qz_checkout}/scripts/sysroot-run;--qemu;${QZ_QEMU_STATIC};--bind;${qz_checkout};--bind;${CMAKE_BINARY_DIR};${QZ_SDK_SYSROOT}")
  set(QZ_TARGET_LAUNCHER "${QZ_QEMU_STATIC}")
else()
  find_program(QZ_QEMU qemu-${qz_processor})
  if(NOT QZ_QEMU)
    set(QZ_QEMU qemu-${qz_processor})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QZ_QEMU};-L;/")
  set(QZ_TARGET_LAUNCHER "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()
