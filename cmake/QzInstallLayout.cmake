# Where an installed build puts its files. Two layouts, each relative to
# its own prefix:
#
#   the tree     (`cmake --install`, the .tar.gz; prefix CMAKE_INSTALL_PREFIX)
#                bin/qz-host, ${CMAKE_INSTALL_LIBDIR}/libqz_host_runtime.so,
#                ${QZ_PLUGIN_DIR}/qz_ac_pdu.so, share/qz/examples/,
#                share/doc/qz_ac_pdu/; runs from wherever it is unpacked
#   the package  (the .deb, Debian's layout below /usr)
#                bin/qz-host, lib/<triplet>/qz-ac-pdu/libqz_host_runtime.so
#                (private to qz-host), ${QZ_DEB_PLUGIN_DIR}/qz_ac_pdu.so,
#                share/qz/examples/, share/doc/qz-ac-pdu/
#
# qz-host finds its runtime (RUNPATH), its plug-in and the example relative
# to its own folder in either layout.
include_guard(GLOBAL)

set(QZ_PACKAGE_NAME qz-ac-pdu)
set(QZ_DEB_PREFIX /usr)

set(QZ_PLUGIN_DIR "${CMAKE_INSTALL_LIBDIR}/qz" CACHE STRING
    "Folder of the plug-in in the installed tree and the .tar.gz, relative to the prefix")
if(IS_ABSOLUTE "${QZ_PLUGIN_DIR}")
  message(FATAL_ERROR "QZ_PLUGIN_DIR must be relative to CMAKE_INSTALL_PREFIX "
                      "(set both: the prefix to the controller's folder, for example)")
endif()

# Debian's multiarch folder of the target; a build for a machine without one
# keeps its libraries in lib/.
set(qz_deb_libdir lib)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(qz_deb_libdir "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
endif()
set(QZ_DEB_PLUGIN_DIR "${qz_deb_libdir}/qz" CACHE STRING
    "Folder of the plug-in in the .deb: relative to /usr, or absolute (the controller's own)")
set(QZ_DEB_PRIVATE_LIB_DIR "${qz_deb_libdir}/${QZ_PACKAGE_NAME}")
set(QZ_DEB_DOC_DIR "share/doc/${QZ_PACKAGE_NAME}")

# Paths from qz-host's folder, in the tree and in the package.
function(qz_path_from_bin prefix bin_dir target out)
  cmake_path(ABSOLUTE_PATH bin_dir BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE from)
  cmake_path(ABSOLUTE_PATH target BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE to)
  file(RELATIVE_PATH relative "${from}" "${to}")
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()
qz_path_from_bin("${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_BINDIR}" "${QZ_PLUGIN_DIR}/qz_ac_pdu.so"
                 QZ_TREE_PLUGIN_FROM_BIN)
qz_path_from_bin("${QZ_DEB_PREFIX}" bin "${QZ_DEB_PLUGIN_DIR}/qz_ac_pdu.so" QZ_DEB_PLUGIN_FROM_BIN)
qz_path_from_bin("${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_LIBDIR}"
                 QZ_TREE_LIB_FROM_BIN)
qz_path_from_bin("${QZ_DEB_PREFIX}" bin "${QZ_DEB_PRIVATE_LIB_DIR}" QZ_DEB_LIB_FROM_BIN)
qz_path_from_bin("${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_BINDIR}"
                 "${CMAKE_INSTALL_DATADIR}/qz/examples" QZ_EXAMPLE_FROM_BIN)
qz_path_from_bin("${QZ_DEB_PREFIX}" bin share/qz/examples qz_deb_example_from_bin)
if(NOT qz_deb_example_from_bin STREQUAL QZ_EXAMPLE_FROM_BIN)
  message(FATAL_ERROR "the example lies at ${QZ_EXAMPLE_FROM_BIN} from qz-host in the tree but at "
                      "${qz_deb_example_from_bin} in the package: keep CMAKE_INSTALL_BINDIR and "
                      "CMAKE_INSTALL_DATADIR at bin and share")
endif()
