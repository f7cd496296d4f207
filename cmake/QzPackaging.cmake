# Packages of an installed build: a Debian package and a .tar.gz, both for
# the architecture built (`cmake --build <dir> --target package`, or
# `make package` for the native and the mipsel build). They hold the
# plug-in, qz-host with its stand-in runtime and its manual page, the bundled
# example and the documents, each in its layout (cmake/QzInstallLayout.cmake):
#
#   .tar.gz  the tree `cmake --install` makes, below one top folder; it runs
#            from wherever it is unpacked
#   .deb     Debian's layout below /usr, with the copyright file and
#            changelog.Debian.gz in /usr/share/doc/qz-ac-pdu; the host
#            runtime private to qz-host
#
# Each layout is an install component: "tree" (what `cmake --install`
# installs) and "deb" (installed only when asked for by name, as CPack does).
include_guard(GLOBAL)

set(QZ_PACKAGE_MAINTAINER "qz integrators <qz-integrators@example.org>" CACHE STRING
    "Maintainer of the .deb: a name and a mail address, \"Name <address>\"")
string(TIMESTAMP qz_year "%Y" UTC)
set(QZ_PACKAGE_COPYRIGHT "${qz_year} the qz-ac-pdu authors" CACHE STRING
    "Years and holder named in the .deb's copyright file")
set(QZ_DEB_REVISION 1 CACHE STRING "Debian revision of the .deb's version")
set(QZ_DEB_DEPENDS "" CACHE STRING
    "Depends of the .deb; empty: worked out by dpkg-shlibdeps from the build machine's packages")
if(NOT QZ_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "QZ_PACKAGE_MAINTAINER must be \"Name <address>\", "
                      "not '${QZ_PACKAGE_MAINTAINER}'")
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

# --- The tree ---------------------------------------------------------------
install(TARGETS qz-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tree)
install(TARGETS qz_host_runtime LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tree)
install(TARGETS qz_ac_pdu LIBRARY DESTINATION ${QZ_PLUGIN_DIR} COMPONENT tree)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qz/examples
        COMPONENT tree)
if(QZ_MAN_PAGE)
  install(FILES ${QZ_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tree)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tree)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tree)

# --- The Debian package -----------------------------------------------------
set(qz_deb_version "${QZ_FULL_VERSION}-${QZ_DEB_REVISION}")
set(qz_deb_files "${PROJECT_BINARY_DIR}/deb")
file(MAKE_DIRECTORY "${qz_deb_files}")
file(WRITE "${qz_deb_files}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${QZ_PACKAGE_NAME}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${QZ_PACKAGE_COPYRIGHT}\n"
     "License: other\n"
     " All rights reserved. No licence to copy, change or pass on this software\n"
     " is granted other than by the copyright holder.\n")
# The changelog names the build; its date (and the default year above) is
# SOURCE_DATE_EPOCH's where set, so that the same commit gives the same
# package.
string(TIMESTAMP qz_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${qz_deb_files}/changelog.Debian"
     "${QZ_PACKAGE_NAME} (${qz_deb_version}) unstable; urgency=medium\n"
     "\n"
     "  * Build ${QZ_BUILD_ID} of ${QZ_PACKAGE_NAME} ${QZ_FULL_VERSION}.\n"
     "\n"
     " -- ${QZ_PACKAGE_MAINTAINER}  ${qz_changelog_date}\n")
find_program(QZ_GZIP gzip REQUIRED)
execute_process(COMMAND ${QZ_GZIP} -9nf "${qz_deb_files}/changelog.Debian" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${qz_deb_files}/changelog.Debian")
endif()

install(TARGETS qz-host RUNTIME DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS qz_host_runtime LIBRARY DESTINATION ${QZ_DEB_PRIVATE_LIB_DIR}
        COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS qz_ac_pdu LIBRARY DESTINATION ${QZ_DEB_PLUGIN_DIR} COMPONENT deb EXCLUDE_FROM_ALL)
if(QZ_MAN_PAGE)
  install(FILES ${QZ_MAN_PAGE} DESTINATION share/man/man1 COMPONENT deb EXCLUDE_FROM_ALL)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION share/qz/examples
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md "${qz_deb_files}/copyright"
              "${qz_deb_files}/changelog.Debian.gz"
        DESTINATION ${QZ_DEB_DOC_DIR} COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${QZ_DEB_DOC_DIR}
        COMPONENT deb EXCLUDE_FROM_ALL)

# --- CPack ------------------------------------------------------------------
set(CPACK_PACKAGE_NAME ${QZ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION "${QZ_FULL_VERSION}")
set(CPACK_PACKAGE_VENDOR "qz")
set(CPACK_PACKAGE_CONTACT "${QZ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "AC power distribution unit plug-in for the site-monitoring controller")
set(CPACK_PACKAGE_DESCRIPTION
    "The device-driver plug-in qz_ac_pdu.so for the site-monitoring controller: it\n"
    "samples the three supply-status contacts of an AC power distribution unit on\n"
    "digital inputs, publishes their data record every poll round, answers value\n"
    "queries and reports supply alarms, configured from INI, YAML and JSON files.\n"
    "\n"
    "The package also holds qz-host, a command-line host that loads the plug-in as\n"
    "the controller does and shows what the controller would receive, with its\n"
    "private stand-in runtime, a bundled example and the integrator's guide.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${QZ_FULL_VERSION}-${QZ_PACKAGE_ARCHITECTURE}")
set(CPACK_GENERATOR DEB TGZ)
# Optimised builds ship stripped (the notes stay: they are allocated).
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  set(CPACK_STRIP_FILES ON)
endif()
# One package per generator, each with its own layout's component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${QZ_DEB_REVISION}")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${QZ_PACKAGE_ARCHITECTURE}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# What qz-host and the plug-in run on: dpkg-shlibdeps reads the build
# machine's package database, which knows Debian's multiarch libraries of
# a cross build too; an SDK whose libraries it does not know gives
# QZ_DEB_DEPENDS instead.
if(QZ_DEB_DEPENDS STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The stand-in runtime is in the package itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/host")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QZ_DEB_DEPENDS}")
endif()
set(qz_package_options "${PROJECT_BINARY_DIR}/QzPackageOptions.cmake")
file(WRITE "${qz_package_options}"
     "if(CPACK_GENERATOR STREQUAL \"DEB\")\n"
     "  set(CPACK_PACKAGING_INSTALL_PREFIX \"${QZ_DEB_PREFIX}\")\n"
     "  set(CPACK_COMPONENTS_ALL deb)\n"
     "else()\n"
     "  set(CPACK_COMPONENTS_ALL tree)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE "${qz_package_options}")
include(CPack)
