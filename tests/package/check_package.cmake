# Makes the build's packages and checks what they hold: the .deb's control
# fields and file list (dpkg-deb) in Debian's layout below /usr, the
# .tar.gz's relocatable tree, the version note of the packaged plug-in, that
# qz-host unpacked from either finds its runtime and that plug-in, and
# lintian's verdict on the .deb (no error). Run with -DBINARY_DIR= -DWORK=
# -DREADELF= -DVERSION= -DDEB_VERSION= -DBUILD_ID= -DARCH= -DPLUGIN_DIR=
# -DLIB_DIR= -DDEB_PLUGIN_DIR= -DDEB_LIB_DIR= -DEMULATOR= ("|"-separated, may
# be empty) -DLINTIAN= (empty: not run) -DSTRIPPED= (ON when the packages
# are stripped) -DMAN_PAGE= (ON when the build made qz-host's manual page:
# then both packages hold it, and lintian misses no page).
include(${CMAKE_CURRENT_LIST_DIR}/version_note.cmake)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BINARY_DIR}/CPackConfig.cmake -B ${WORK}
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
set(name "qz-ac-pdu")
set(deb "${WORK}/${name}_${DEB_VERSION}_${ARCH}.deb")
set(tgz "${WORK}/${name}-${VERSION}-${ARCH}.tar.gz")
foreach(package ${deb} ${tgz})
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "cpack made no ${package}:\n${log}")
  endif()
endforeach()

# The files each package holds, relative to its root.
set(tree_files bin/qz-host ${LIB_DIR}/libqz_host_runtime.so ${PLUGIN_DIR}/qz_ac_pdu.so
    share/qz/examples/ac_pdu/devices.json share/qz/examples/ac_pdu/scenario.txt
    share/doc/qz_ac_pdu/README.md share/doc/qz_ac_pdu/porting.md)
set(deb_files usr/bin/qz-host usr/${DEB_LIB_DIR}/libqz_host_runtime.so
    usr/${DEB_PLUGIN_DIR}/qz_ac_pdu.so
    usr/share/qz/examples/ac_pdu/devices.json usr/share/qz/examples/ac_pdu/scenario.txt
    usr/share/doc/${name}/README.md usr/share/doc/${name}/porting.md
    usr/share/doc/${name}/copyright usr/share/doc/${name}/changelog.Debian.gz)
if(MAN_PAGE)
  list(APPEND tree_files share/man/man1/qz-host.1.gz)
  list(APPEND deb_files usr/share/man/man1/qz-host.1.gz)
endif()
if(IS_ABSOLUTE "${DEB_PLUGIN_DIR}")
  string(REGEX REPLACE "^/" "" deb_plugin "${DEB_PLUGIN_DIR}/qz_ac_pdu.so")
  list(TRANSFORM deb_files REPLACE "^usr/${DEB_PLUGIN_DIR}/qz_ac_pdu.so$" "${deb_plugin}")
endif()

function(expect_listed listing root)
  foreach(file IN LISTS ARGN)
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${root}${file}")
    if(NOT listing MATCHES "(^|[ \n])${pattern}(\n|$)")
      message(FATAL_ERROR "${root}${file} is not in the package:\n${listing}")
    endif()
  endforeach()
endfunction()

foreach(field Package Version Architecture Maintainer Description)
  execute_process(COMMAND dpkg-deb --field ${deb} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(deb_${field} "${value}")
endforeach()
if(NOT deb_Package STREQUAL name OR NOT deb_Version STREQUAL DEB_VERSION
   OR NOT deb_Architecture STREQUAL ARCH)
  message(FATAL_ERROR "control fields: ${deb_Package} ${deb_Version} ${deb_Architecture}, "
                      "expected ${name} ${DEB_VERSION} ${ARCH}")
endif()
execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-deb --contents failed on ${deb}")
endif()
expect_listed("${listing}" "./" ${deb_files})
# Nothing of Debian's package lies in /usr/local (the folder is the local
# administrator's), and the runtime is in no folder the loader searches.
if(listing MATCHES "\\./usr/local/")
  message(FATAL_ERROR "${deb} installs into /usr/local:\n${listing}")
endif()
if(listing MATCHES "\\./usr/lib/([^/ \n]+/)?libqz_host_runtime\\.so")
  message(FATAL_ERROR "${deb} puts qz-host's runtime in a public library folder:\n${listing}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tzf ${tgz} OUTPUT_VARIABLE listing)
set(top "${name}-${VERSION}-${ARCH}")
expect_listed("${listing}" "${top}/" ${tree_files})

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${tgz} WORKING_DIRECTORY ${WORK})
set(plugin "${WORK}/${top}/${PLUGIN_DIR}/qz_ac_pdu.so")
qz_expect_version_note(${READELF} ${plugin} ${VERSION} ${BUILD_ID})

# expect_host_finds(WHAT BIN PLUGIN): qz-host unpacked from WHAT finds its
# runtime and names PLUGIN, the plug-in unpacked with it, in its version line.
string(REPLACE "|" ";" emulator "${EMULATOR}")
function(expect_host_finds what bin plugin)
  execute_process(COMMAND ${emulator} ${bin} --version
                  OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
  file(REAL_PATH ${plugin} plugin)
  set(line "plug-in ${plugin}: version ${VERSION}, build ${BUILD_ID}\n")
  string(FIND "${said}" "${line}" at)
  if(failed OR at EQUAL -1)
    message(FATAL_ERROR "qz-host --version from the ${what} said (status ${failed}):\n${said}"
                        "expected the line ${line}")
  endif()
endfunction()
expect_host_finds(.tar.gz ${WORK}/${top}/bin/qz-host ${plugin})

if(NOT IS_ABSOLUTE "${DEB_PLUGIN_DIR}")
  set(deb_root "${WORK}/deb-root")
  execute_process(COMMAND dpkg-deb -x ${deb} ${deb_root} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb -x failed on ${deb}")
  endif()
  expect_host_finds(.deb ${deb_root}/usr/bin/qz-host ${deb_root}/usr/${DEB_PLUGIN_DIR}/qz_ac_pdu.so)
endif()

if(LINTIAN)
  # A build that is not optimised is packaged with its debug information;
  # such a package is never shipped, and that is the one tag it may carry.
  set(suppressed "")
  if(NOT STRIPPED)
    set(suppressed --suppress-tags unstripped-binary-or-object)
  endif()
  execute_process(COMMAND ${LINTIAN} --fail-on error ${suppressed} ${deb}
                  OUTPUT_VARIABLE said ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed OR said MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian on ${deb} (status ${failed}):\n${said}${errors}")
  endif()
  if(MAN_PAGE AND said MATCHES "no-manual-page|manpage")
    message(FATAL_ERROR "lintian on ${deb} finds fault with the manual page:\n${said}")
  endif()
  message(STATUS "lintian on ${deb}: no error\n${said}")
else()
  message(STATUS "lintian is not installed: ${deb} not judged")
endif()
message(STATUS "${deb} holds ${deb_files}; ${tgz} holds ${tree_files}")
