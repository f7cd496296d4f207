# Makes the build's packages and checks what they hold: the .deb's control
# fields and file list (dpkg-deb), the .tar.gz's file list, the version note
# of the packaged plug-in, and that qz-host unpacked from the .tar.gz finds
# that plug-in beside itself. Run with -DBINARY_DIR= -DWORK= -DREADELF=
# -DVERSION= -DBUILD_ID= -DARCH= -DPREFIX= -DPLUGIN_DIR= -DLIB_DIR=
# -DEMULATOR= ("|"-separated, may be empty).
include(${CMAKE_CURRENT_LIST_DIR}/version_note.cmake)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BINARY_DIR}/CPackConfig.cmake -B ${WORK}
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
set(name "qz-ac-pdu")
set(deb "${WORK}/${name}_${VERSION}_${ARCH}.deb")
set(tgz "${WORK}/${name}-${VERSION}-${ARCH}.tar.gz")
foreach(package ${deb} ${tgz})
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "cpack made no ${package}:\n${log}")
  endif()
endforeach()

# The files every package holds, relative to its root.
set(expected bin/qz-host ${LIB_DIR}/libqz_host_runtime.so ${PLUGIN_DIR}/qz_ac_pdu.so
    share/qz/examples/ac_pdu/devices.json share/qz/examples/ac_pdu/scenario.txt
    share/doc/qz_ac_pdu/README.md share/doc/qz_ac_pdu/porting.md)

function(expect_listed listing root)
  foreach(file IN LISTS expected)
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${root}${file}")
    if(NOT listing MATCHES "(^|[ \n])${pattern}(\n|$)")
      message(FATAL_ERROR "${root}${file} is not in the package:\n${listing}")
    endif()
  endforeach()
endfunction()

foreach(field Package Version Architecture)
  execute_process(COMMAND dpkg-deb --field ${deb} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(deb_${field} "${value}")
endforeach()
if(NOT deb_Package STREQUAL name OR NOT deb_Version STREQUAL VERSION
   OR NOT deb_Architecture STREQUAL ARCH)
  message(FATAL_ERROR "control fields: ${deb_Package} ${deb_Version} ${deb_Architecture}, "
                      "expected ${name} ${VERSION} ${ARCH}")
endif()
execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-deb --contents failed on ${deb}")
endif()
expect_listed("${listing}" ".${PREFIX}/")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tzf ${tgz} OUTPUT_VARIABLE listing)
set(top "${name}-${VERSION}-${ARCH}")
expect_listed("${listing}" "${top}/")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${tgz} WORKING_DIRECTORY ${WORK})
set(plugin "${WORK}/${top}/${PLUGIN_DIR}/qz_ac_pdu.so")
qz_expect_version_note(${READELF} ${plugin} ${VERSION} ${BUILD_ID})

string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${WORK}/${top}/bin/qz-host --version
                OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
file(REAL_PATH ${plugin} plugin)
set(line "plug-in ${plugin}: version ${VERSION}, build ${BUILD_ID}\n")
string(FIND "${said}" "${line}" at)
if(failed OR at EQUAL -1)
  message(FATAL_ERROR "qz-host --version from the .tar.gz said (status ${failed}):\n${said}"
                      "expected the line ${line}")
endif()
message(STATUS "${deb} and ${tgz} hold ${expected}")
