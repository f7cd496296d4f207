# Where the version comes from without git: a table of source folders made
# here (each a copy of the project's top CMakeLists.txt, outside any checkout
# of its own), each with what cmake/QzVersion.cmake must say or the error it
# must stop with. Run with -DSOURCE_DIR= -DWORK= -DRELEASE=.
file(REMOVE_RECURSE ${WORK})
# The patch release after RELEASE (of three numbers).
string(REGEX REPLACE "^([0-9]+\\.[0-9]+)\\.([0-9]+)$" "\\1;\\2" parts "${RELEASE}")
list(GET parts 1 patch)
math(EXPR patch "${patch} + 1")
list(GET parts 0 NEXT)
set(NEXT "${NEXT}.${patch}")
set(version_script ${SOURCE_DIR}/cmake/QzVersion.cmake)
set(built "${RELEASE}~dev.7.g0123456789ab")

# case(NAME TOP_FILE ENV_FILE EXPECT): TOP_FILE and ENV_FILE are the version
# files' QZ_FULL_VERSION ("-" for none); EXPECT what the script prints, or
# "error:<text>" for a refusal naming <text>.
function(case name top_file env_file expect)
  set(src ${WORK}/${name})
  file(MAKE_DIRECTORY ${src})
  file(COPY ${SOURCE_DIR}/CMakeLists.txt DESTINATION ${src})
  set(env "")
  if(NOT top_file STREQUAL "-")
    file(WRITE ${src}/qz-version.cmake
         "set(QZ_FULL_VERSION \"${top_file}\")\nset(QZ_BUILD_ID \"0123456789ab\")\n")
  endif()
  if(NOT env_file STREQUAL "-")
    file(WRITE ${WORK}/${name}.cmake
         "set(QZ_FULL_VERSION \"${env_file}\")\nset(QZ_BUILD_ID \"0123456789ab\")\n")
    set(env QZ_VERSION_FILE=${WORK}/${name}.cmake)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QZ_VERSION_FILE ${env}
                          ${CMAKE_COMMAND} -DPROJECT_SOURCE_DIR=${src} -P ${version_script}
                  OUTPUT_VARIABLE said ERROR_VARIABLE errors RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  # CMake wraps the lines of an error.
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  if(expect MATCHES "^error:(.*)")
    string(FIND "${errors}" "${CMAKE_MATCH_1}" at)
    if(NOT failed OR at EQUAL -1)
      message(FATAL_ERROR "${name}: expected a refusal naming ${CMAKE_MATCH_1}, got "
                          "(status ${failed}) '${said}' ${errors}")
    endif()
  elseif(failed OR NOT said STREQUAL expect)
    message(FATAL_ERROR "${name}: expected '${expect}', got (status ${failed}) '${said}' ${errors}")
  endif()
  message(STATUS "${name}: ok")
endfunction()

case(neither_git_nor_file - - "${RELEASE}~unknown unknown")
case(tarball_file "${built}" - "${built} 0123456789ab")
case(named_file_first "${RELEASE}~dev.1.gaaaaaaaaaaaa" "${built}" "${built} 0123456789ab")
case(file_after_the_tag - "${NEXT}~dev.3.g0123456789ab.dirty"
     "${NEXT}~dev.3.g0123456789ab.dirty 0123456789ab")
case(file_of_another_release - "9.9.9~dev.1.g0123456789ab" "error:not a build of ${RELEASE}")
case(file_of_the_older_form - "${RELEASE}+7.g0123456789ab" "error:not a build of ${RELEASE}")
case(file_without_commit - "${RELEASE}-local" "error:not a build of ${RELEASE}")

# The stand-in for a version sorts below the release for dpkg.
find_program(DPKG dpkg)
if(DPKG)
  execute_process(COMMAND ${DPKG} --compare-versions "${RELEASE}~unknown" lt "${RELEASE}"
                  RESULT_VARIABLE not_below)
  if(not_below)
    message(FATAL_ERROR "dpkg does not sort ${RELEASE}~unknown below ${RELEASE}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
