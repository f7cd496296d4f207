# The version of this build, from project(VERSION) and the git checkout:
#
#   QZ_FULL_VERSION  PROJECT_VERSION alone on a clean checkout of the tag
#                    v<PROJECT_VERSION>, else a development build of the
#                    release it leads to, "<next>~dev.<commits>.g<hash>[.dirty]":
#                    <commits> counts the commits since the newest v* tag (all
#                    commits without one), and <next> is PROJECT_VERSION, or
#                    the patch release after it once v<PROJECT_VERSION> is
#                    tagged. dpkg sorts "~" below the version it follows, so a
#                    development build sorts above the release before it,
#                    below the one it leads to, and later builds later.
#   QZ_BUILD_ID      the commit, "<12 hex digits>[-dirty]"
#
# Where git or the checkout is missing (a build inside the Debian 11 root, a
# source tarball), both come from a version file written in the checkout:
# QZ_VERSION_FILE (a cache or environment variable), else qz-version.cmake
# at the top of the sources, which a source tarball carries. Without either
# the build calls itself "<PROJECT_VERSION>~unknown", build "unknown": a
# version that dpkg sorts below the release, never the release itself.
#
# Configuring runs again when the checkout moves to another commit or the
# version file changes; a change of the working tree alone shows in ".dirty"
# from the next configure on.
#
# Writing the version file, in the checkout:
#
#   cmake -DWRITE=build/qz-version.cmake -P cmake/QzVersion.cmake
#
# (without WRITE it prints "<version> <build id>").
include_guard(GLOBAL)

# qz_next_patch(VERSION OUT): the patch release after VERSION, "1.0" and
# "1.0.0" giving "1.0.1".
function(qz_next_patch version out)
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 3)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(GET parts 2 patch)
  math(EXPR patch "${patch} + 1")
  list(REMOVE_AT parts 2)
  list(INSERT parts 2 ${patch})
  list(JOIN parts "." next)
  set(${out} "${next}" PARENT_SCOPE)
endfunction()

# qz_version_from_git(SOURCE_DIR VERSION_OUT BUILD_ID_OUT): both empty when
# SOURCE_DIR is not the top of a git checkout or git is missing.
function(qz_version_from_git source_dir version_out build_id_out)
  set(${version_out} "" PARENT_SCOPE)
  set(${build_id_out} "" PARENT_SCOPE)
  find_package(Git QUIET)
  if(NOT GIT_FOUND)
    return()
  endif()
  macro(qz_git out)
    execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE ${out} OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE qz_git_result ERROR_QUIET)
  endmacro()
  # Only this project's own checkout counts, not one that a copy of it was
  # unpacked into.
  qz_git(git_top rev-parse --show-toplevel)
  if(qz_git_result)
    return()
  endif()
  file(REAL_PATH "${git_top}" git_top)
  file(REAL_PATH "${source_dir}" source_top)
  if(NOT git_top STREQUAL source_top)
    return()
  endif()

  set(tagged "")
  qz_git(describe describe --tags --match "v[0-9]*" --long --dirty --abbrev=12)
  if(NOT qz_git_result AND describe MATCHES "^v([0-9.]*[0-9]).*-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
    set(tagged "${CMAKE_MATCH_1}")
    set(commits "${CMAKE_MATCH_2}")
    set(hash "${CMAKE_MATCH_3}")
    set(dirty "${CMAKE_MATCH_4}")
  else()
    qz_git(commits rev-list --count HEAD)
    qz_git(hash rev-parse --short=12 HEAD)
    qz_git(describe describe --always --dirty)
    set(dirty "")
    if(describe MATCHES "-dirty$")
      set(dirty "-dirty")
    endif()
  endif()
  if(NOT hash)
    return()
  endif()
  set(version "${PROJECT_VERSION}")
  if(NOT (tagged VERSION_EQUAL PROJECT_VERSION AND commits STREQUAL "0" AND dirty STREQUAL ""))
    # The release this build leads to: once PROJECT_VERSION is tagged
    # (and not yet raised), the next one.
    set(next "${PROJECT_VERSION}")
    if(NOT tagged STREQUAL "" AND tagged VERSION_GREATER_EQUAL PROJECT_VERSION)
      qz_next_patch("${tagged}" next)
    endif()
    string(REPLACE "-" "." dirty_suffix "${dirty}")
    set(version "${next}~dev.${commits}.g${hash}${dirty_suffix}")
  endif()
  set(${version_out} "${version}" PARENT_SCOPE)
  set(${build_id_out} "${hash}${dirty}" PARENT_SCOPE)

  # A commit, a checkout or a tag moves HEAD (or the worktree's reflog).
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    foreach(git_file HEAD logs/HEAD packed-refs)
      qz_git(git_path rev-parse --path-format=absolute --git-path ${git_file})
      if(EXISTS "${git_path}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     "${git_path}")
      endif()
    endforeach()
  endif()
endfunction()

# qz_version_from_file(FILE VERSION_OUT BUILD_ID_OUT): what a version file
# says; stops when it belongs to another release of the project.
function(qz_version_from_file file version_out build_id_out)
  set(QZ_FULL_VERSION "")
  set(QZ_BUILD_ID "")
  include("${file}")
  # The release itself, or a development build of it or of the patch
  # release after it.
  qz_next_patch("${PROJECT_VERSION}" next)
  string(REGEX REPLACE "([.+])" "\\\\\\1" release "${PROJECT_VERSION}")
  string(REGEX REPLACE "([.+])" "\\\\\\1" next "${next}")
  set(development "(${release}|${next})~dev\\.[0-9]+\\.g[0-9a-f]+(\\.dirty)?")
  if(NOT QZ_FULL_VERSION MATCHES "^(${release}|${development})$"
     OR NOT QZ_BUILD_ID MATCHES "^[0-9a-f]+(-dirty)?$")
    message(FATAL_ERROR "${file} says version '${QZ_FULL_VERSION}', build '${QZ_BUILD_ID}', "
                        "which is not a build of ${PROJECT_VERSION}: write it again in the "
                        "checkout (cmake -DWRITE=${file} -P cmake/QzVersion.cmake)")
  endif()
  set(${version_out} "${QZ_FULL_VERSION}" PARENT_SCOPE)
  set(${build_id_out} "${QZ_BUILD_ID}" PARENT_SCOPE)
endfunction()

# The release without a project() call: the one in the top CMakeLists.txt.
if(NOT DEFINED PROJECT_VERSION)
  if(NOT DEFINED PROJECT_SOURCE_DIR)
    get_filename_component(PROJECT_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  endif()
  file(STRINGS "${PROJECT_SOURCE_DIR}/CMakeLists.txt" project_line
       REGEX "^project\\([^)]* VERSION [0-9.]+")
  string(REGEX REPLACE ".* VERSION ([0-9.]+).*" "\\1" PROJECT_VERSION "${project_line}")
endif()

if(NOT DEFINED QZ_VERSION_FILE AND NOT "$ENV{QZ_VERSION_FILE}" STREQUAL "")
  set(QZ_VERSION_FILE "$ENV{QZ_VERSION_FILE}")
endif()
if(NOT DEFINED QZ_VERSION_FILE OR QZ_VERSION_FILE STREQUAL "")
  set(QZ_VERSION_FILE "${PROJECT_SOURCE_DIR}/qz-version.cmake")
endif()

qz_version_from_git("${PROJECT_SOURCE_DIR}" QZ_FULL_VERSION QZ_BUILD_ID)
set(qz_version_source "git")
if(QZ_FULL_VERSION STREQUAL "" AND EXISTS "${QZ_VERSION_FILE}")
  qz_version_from_file("${QZ_VERSION_FILE}" QZ_FULL_VERSION QZ_BUILD_ID)
  set(qz_version_source "${QZ_VERSION_FILE}")
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${QZ_VERSION_FILE}")
  endif()
endif()
if(QZ_FULL_VERSION STREQUAL "")
  set(QZ_FULL_VERSION "${PROJECT_VERSION}~unknown")
  set(QZ_BUILD_ID "unknown")
  set(qz_version_source "neither git nor ${QZ_VERSION_FILE}")
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED WRITE)
    if(NOT qz_version_source STREQUAL "git")
      message(FATAL_ERROR "no git checkout at ${PROJECT_SOURCE_DIR} to take the version from")
    endif()
    file(WRITE "${WRITE}.new"
         "# Written from the git checkout by cmake/QzVersion.cmake.\n"
         "set(QZ_FULL_VERSION \"${QZ_FULL_VERSION}\")\n"
         "set(QZ_BUILD_ID \"${QZ_BUILD_ID}\")\n")
    # Rewritten only when it changes, so that a build reading it configures
    # again only then.
    file(COPY_FILE "${WRITE}.new" "${WRITE}" ONLY_IF_DIFFERENT)
    file(REMOVE "${WRITE}.new")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${QZ_FULL_VERSION} ${QZ_BUILD_ID}")
  endif()
else()
  message(STATUS "qz: version ${QZ_FULL_VERSION}, build ${QZ_BUILD_ID} (from ${qz_version_source})")
endif()
