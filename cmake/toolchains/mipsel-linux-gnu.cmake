# Cross build for MIPS32 little-endian Linux with Debian's packages
# (scripts/install-mipsel-deps.sh installs them). The mipsel and
# mipsel-release presets use this file; from the top of the checkout:
#
#   cmake --preset mipsel && cmake --build --preset mipsel -j 8
#   ctest --preset mipsel
#
# Without presets, give the file by its full path and set what the presets
# set (Ninja, the build type, warnings as errors), for example:
#
#   cmake -S . -B build/mipsel -G Ninja -DCMAKE_BUILD_TYPE=Debug \
#         -DQZ_WARNINGS_AS_ERRORS=ON \
#         -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mipsel-linux-gnu.cmake"
#   cmake --build build/mipsel && ctest --test-dir build/mipsel
#
# Where things come from:
#   compilers   mipsel-linux-gnu-gcc/g++ (sysroot "/": the cross C library is
#               under /usr/mipsel-linux-gnu, and /usr/include comes last in
#               the compiler's own include search list)
#   libraries   Debian multiarch packages (libjsoncpp-dev:mipsel, ...) under
#               /usr/lib/mipsel-linux-gnu, CMake configs in its cmake/ folder
#   headers     /usr/include, shared with the build machine (Boost, yaml-cpp
#               and jsoncpp headers are the same for every architecture)
#   tests       run by qemu-user through CMAKE_CROSSCOMPILING_EMULATOR

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

# "/" is the root so that the multiarch folders are searched; because
# CMAKE_LIBRARY_ARCHITECTURE is mipsel-linux-gnu, find_library() and
# find_package() look in <prefix>/lib/mipsel-linux-gnu and never in
# <prefix>/lib/x86_64-linux-gnu, so amd64 libraries and configs stay invisible.
# Headers are looked up in both worlds; programs are always the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/mipsel-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Running target programs: ctest starts every test program through this
# emulator, and gtest_discover_tests lists each program's tests through it
# when ctest starts (DISCOVERY_MODE PRE_TEST), so building runs no target
# program. "-L /" makes qemu use the multiarch loader /lib/ld.so.1 of
# libc6:mipsel, which searches /lib/mipsel-linux-gnu and
# /usr/lib/mipsel-linux-gnu by itself, so libstdc++, jsoncpp, yaml-cpp are
# found without LD_LIBRARY_PATH, and the loader and libc.so.6 come from one
# package version. (-L /usr/mipsel-linux-gnu also runs, but pairs the cross
# toolchain's loader with the multiarch libc.) With "-L /" no guest path is
# rewritten, so dlopen() of an absolute path (the built plug-in, wherever the
# checkout lies) or of a relative path opens exactly that file. The host
# environment (including LD_PRELOAD/LD_LIBRARY_PATH) is passed to the guest;
# add "-E;VAR=value" or "-U;VAR" to the emulator command to change it for the
# guest only.
find_program(QZ_QEMU_MIPSEL qemu-mipsel)
if(NOT QZ_QEMU_MIPSEL)
  set(QZ_QEMU_MIPSEL qemu-mipsel)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${QZ_QEMU_MIPSEL};-L;/" CACHE STRING
    "Runs mipsel programs on the build machine")
