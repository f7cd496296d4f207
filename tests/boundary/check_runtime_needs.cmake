# Runs scripts/target-needs and scripts/check-target-root on the built
# plug-in. Run with -DCASE=... -DLIBRARY=... -DSCRIPTS=... [-DROOT=...]
# [-DEXPECT=...]:
#   listing      target-needs names the needed libraries, the four highest
#                versions and each group of undefined symbols
#   met          check-target-root passes against ROOT, the build's own root
#   empty_root   against a root with no libraries: one line, that it has no
#                loader
#   older_root   against ROOT, a Debian 11 root (skipped, with its reason, when
#                it is absent):
#                EXPECT=fits passes; EXPECT=newer fails with only
#                versions newer than that root's, the to_chars one among them

function(run_script out_var status_var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  set(${out_var} "${output}${errors}" PARENT_SCOPE)
  set(${status_var} "${status}" PARENT_SCOPE)
endfunction()

function(expect_status status expected output)
  if(NOT status STREQUAL expected)
    message(FATAL_ERROR "exit status ${status}, expected ${expected}; output:\n${output}")
  endif()
endfunction()

if(CASE STREQUAL "listing")
  run_script(output status ${SCRIPTS}/target-needs ${LIBRARY})
  expect_status("${status}" 0 "${output}")
  # Each heading, in order, with at least one entry under it where the
  # plug-in must have one.
  set(expected
      "needed libraries:\n  libstdc\\+\\+\\.so\\.6\n"
      "\n  libc\\.so\\.6\n"
      "highest versions needed:\n  GLIBC_2\\.[0-9]+\n  GLIBCXX_3\\.4(\\.[0-9]+)?\n  CXXABI_1\\.3(\\.[0-9]+)?\n  GCC_[0-9.]+\n"
      "undefined symbols from host framework: [1-9][0-9]*\n"
      "\n  VQTVDevice::InitSetting\\(Json::Value const&\\)\n"
      "undefined symbols from jsoncpp: [1-9][0-9]*\n  Json::"
      "undefined symbols from yaml-cpp: [1-9][0-9]*\n  YAML::"
      "\n  YAML::Load\\("
      "undefined symbols from libstdc\\+\\+: [1-9][0-9]*\n  [^\n]+ \\((GLIBCXX|CXXABI)_[0-9.]+\\)\n"
      "undefined symbols from libgcc: [0-9]+\n"
      "undefined symbols from libc: [1-9][0-9]*\n  [^\n]+ \\(GLIBC_[0-9.]+\\)\n")
  set(rest "${output}")
  foreach(part IN LISTS expected)
    string(REGEX MATCH "${part}" found "${rest}")
    if(found STREQUAL "")
      message(FATAL_ERROR "target-needs: no \"${part}\" (in order) in:\n${output}")
    endif()
    string(FIND "${rest}" "${found}" at)
    string(LENGTH "${found}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
  endforeach()
  # No C++ library symbol may be taken for a host one.
  string(REGEX MATCH "undefined symbols from host framework:[^\n]*\n(  [^\n]*\n)*" host "${output}")
  if(host MATCHES "\n  (std::|Json::|YAML::|__cxa)")
    message(FATAL_ERROR "target-needs: library symbols among the host's:\n${host}")
  endif()
elseif(CASE STREQUAL "met")
  run_script(output status ${SCRIPTS}/check-target-root ${ROOT} ${LIBRARY})
  expect_status("${status}" 0 "${output}")
  if(NOT output MATCHES "^check-target-root: [^\n]*: all [1-9][0-9]* libraries and [1-9][0-9]* versions found in [^\n]*\n$")
    message(FATAL_ERROR "check-target-root: unexpected output:\n${output}")
  endif()
elseif(CASE STREQUAL "empty_root")
  set(root "${CMAKE_CURRENT_BINARY_DIR}/empty-target-root")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/lib" "${root}/usr/lib")
  run_script(output status ${SCRIPTS}/check-target-root ${root} ${LIBRARY})
  file(REMOVE_RECURSE "${root}")
  expect_status("${status}" 1 "${output}")
  # Without a loader nothing can be asked: one line names the loader to copy.
  if(NOT output MATCHES "^no loader /[^ ]+ \\(ELF(32|64) [^)\n]+\\) in [^\n]+: copy the controller's /[^\n]+\n$")
    message(FATAL_ERROR "check-target-root: expected the missing loader, got:\n${output}")
  endif()
elseif(CASE STREQUAL "older_root")
  if(NOT EXISTS "${ROOT}/.qz-ready")
    # The test's SKIP_REGULAR_EXPRESSION matches this line.
    message(STATUS "SKIP: no Debian 11 root at ${ROOT}; make it with scripts/make-oldsdk-root.sh")
    return()
  endif()
  run_script(output status ${SCRIPTS}/check-target-root ${ROOT} ${LIBRARY})
  if(EXPECT STREQUAL "fits")
    expect_status("${status}" 0 "${output}")
  else()
    expect_status("${status}" 1 "${output}")
    # Which versions are missing besides depends on the build's toolchain
    # (a Debian 12 build: GLIBC_2.32 too); the floating-point to_chars's is
    # always among them.
    set(line "missing version [A-Z]+_[0-9.]+ of [a-z_+]+\\.so\\.[0-9]+ \\(/usr/lib/x86_64-linux-gnu/[^ ]+ does not define it\\)\n")
    set(to_chars "missing version GLIBCXX_3.4.29 of libstdc++.so.6 (/usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.28 does not define it)\n")
    string(FIND "${output}" "${to_chars}" at)
    if(NOT output MATCHES "^(${line})+$" OR at EQUAL -1)
      message(FATAL_ERROR "check-target-root: expected missing versions, ${to_chars}among them; got\n${output}")
    endif()
  endif()
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
