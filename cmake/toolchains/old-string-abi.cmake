# The cross build of mipsel-linux-gnu.cmake (the same settings: QZ_SDK_TRIPLE,
# QZ_SDK_COMPILER, QZ_SDK_SYSROOT) for a controller whose C++ runtime keeps
# libstdc++'s std::string of before GCC 5: every C++ file is compiled with
# -D_GLIBCXX_USE_CXX11_ABI=0. Every host operation takes std::string, so the
# plug-in, the host and the jsoncpp and yaml-cpp they share must all be built
# with the same string ABI, as must GoogleTest for the suite.
#
# The sdk-oldabi preset uses this file; scripts/make-oldsdk-mipsel.sh builds
# the libraries of such an SDK with it (QZ_OLDSDK_CXX11_ABI=0).
include("${CMAKE_CURRENT_LIST_DIR}/mipsel-linux-gnu.cmake")

string(APPEND CMAKE_CXX_FLAGS_INIT " -D_GLIBCXX_USE_CXX11_ABI=0")
