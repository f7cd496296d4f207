# Shows that target programs run on the sysroot's libraries alone: a copy
# of the sysroot runs PROGRAMS through the suite's own emulator; with the
# copy's LIBRARY files (a glob, such as libjsoncpp.so.*) removed, each must
# fail with the loader's "cannot open shared object file" for that library,
# which a fallback to the build machine's folders would hide.
# Run with -DSYSROOT= -DWORK= -DEMULATOR= (the emulator's words before the
# sysroot, "|"-separated) -DLIBRARY= -DPROGRAMS= ("|"-separated, each a
# program and its arguments separated by "^").
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(copy "${WORK}/sysroot-copy")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# Hard links where the copy can lie on the same file system: removing a
# name from the copy leaves the sysroot as it is.
execute_process(COMMAND cp -al "${SYSROOT}" "${copy}" RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
  file(REMOVE_RECURSE "${copy}")
  execute_process(COMMAND cp -a "${SYSROOT}" "${copy}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot copy ${SYSROOT} to ${copy}")
  endif()
endif()

# run_all(ROOT EXPECT): EXPECT "pass" or the library's name.
function(run_all root expect)
  foreach(program IN LISTS programs)
    string(REPLACE "^" ";" command "${program}")
    execute_process(COMMAND ${emulator} ${root} ${command}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(expect STREQUAL "pass")
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${command} on ${root}: status ${status}\n${out}")
      endif()
      message(STATUS "${command} on ${root}: status 0")
    else()
      string(REGEX MATCH "[^\n]*${expect}: cannot open shared object file[^\n]*" line "${out}")
      if(status EQUAL 0 OR line STREQUAL "")
        message(FATAL_ERROR "${command} on ${root} without ${expect}: status ${status}, "
                            "expected the loader's \"cannot open shared object file\":\n${out}")
      endif()
      message(STATUS "${command} on ${root}: status ${status}, ${line}")
    endif()
  endforeach()
endfunction()

run_all("${copy}" pass)

file(GLOB_RECURSE removed LIST_DIRECTORIES false "${copy}/${LIBRARY}")
if(NOT removed)
  message(FATAL_ERROR "no ${LIBRARY} in ${SYSROOT}: nothing to take away")
endif()
set(needed "")
foreach(file IN LISTS removed)
  get_filename_component(name "${file}" NAME)
  if(name MATCHES "^[^.]+\\.so\\.[0-9]+$")
    set(needed "${name}")
  endif()
endforeach()
file(REMOVE ${removed})
if(needed STREQUAL "")
  message(FATAL_ERROR "no soname among the removed ${removed}")
endif()
string(REGEX REPLACE "([.+])" "\\\\\\1" needed_pattern "${needed}")
run_all("${copy}" "${needed_pattern}")
file(REMOVE_RECURSE "${WORK}")
