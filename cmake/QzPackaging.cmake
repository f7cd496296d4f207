# Packages of an installed build: a Debian package and a .tar.gz, both for
# the architecture built (`cmake --build <dir> --target package`, or
# `make package` for the native and the mipsel build). They hold the
# plug-in (in QZ_PLUGIN_DIR), qz-host with its stand-in runtime, the bundled
# example and the documents.
#
# The .deb installs under CMAKE_INSTALL_PREFIX, the prefix that qz-host's
# paths to the plug-in and the example were worked out from; the .tar.gz
# holds the same tree relative to one top folder and runs from wherever it
# is unpacked (qz-host finds its runtime, plug-in and example relative to
# itself).
include_guard(GLOBAL)

if(IS_ABSOLUTE "${QZ_PLUGIN_DIR}")
  message(FATAL_ERROR "QZ_PLUGIN_DIR must be relative to CMAKE_INSTALL_PREFIX "
                      "(set both: the prefix to the controller's folder, for example)")
endif()

# Debian's name of the target architecture.
set(qz_deb_arch "${CMAKE_SYSTEM_PROCESSOR}")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(qz_deb_arch amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(qz_deb_arch arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(qz_deb_arch i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(qz_deb_arch armhf)
endif()
set(QZ_PACKAGE_ARCHITECTURE "${qz_deb_arch}" CACHE STRING
    "Debian architecture name of the packages")

set(CPACK_PACKAGE_NAME qz-ac-pdu)
set(CPACK_PACKAGE_VERSION "${QZ_FULL_VERSION}")
set(CPACK_PACKAGE_VENDOR "qz")
set(CPACK_PACKAGE_CONTACT "qz integrators <qz@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "AC power distribution unit plug-in for the site-monitoring controller, with qz-host")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${QZ_FULL_VERSION}-${QZ_PACKAGE_ARCHITECTURE}")
set(CPACK_GENERATOR DEB TGZ)
# Optimised builds ship stripped (the notes stay: they are allocated).
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${QZ_PACKAGE_ARCHITECTURE}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries qz-host runs on. dpkg-shlibdeps reads the build machine's
# package database, which knows a native build's libraries only; a cross
# build's dependencies are whatever the controller's root provides
# (scripts/check-target-root checks the plug-in's).
if(NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The stand-in runtime is in the package itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/host")
endif()
set(qz_package_options "${PROJECT_BINARY_DIR}/QzPackageOptions.cmake")
file(WRITE "${qz_package_options}"
     "if(CPACK_GENERATOR STREQUAL \"DEB\")\n"
     "  set(CPACK_PACKAGING_INSTALL_PREFIX \"${CMAKE_INSTALL_PREFIX}\")\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE "${qz_package_options}")
include(CPack)
