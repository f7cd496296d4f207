# The version of this build, from project(VERSION) and the git checkout:
#
#   QZ_FULL_VERSION  PROJECT_VERSION alone on a clean checkout of the tag
#                    v<PROJECT_VERSION> or outside a git checkout, else
#                    "<PROJECT_VERSION>+<commits>.g<hash>[.dirty]", where
#                    <commits> counts the commits since the newest v* tag (all
#                    commits without one), so later builds sort later for dpkg
#   QZ_BUILD_ID      the commit, "<12 hex digits>[-dirty]", or "unknown"
#
# Configuring runs again when the checkout moves to another commit; a change
# of the working tree alone shows in ".dirty" from the next configure on.
include_guard(GLOBAL)

set(QZ_FULL_VERSION "${PROJECT_VERSION}")
set(QZ_BUILD_ID "unknown")

find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE qz_git_top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE qz_git_failed ERROR_QUIET)
  # Only this project's own checkout counts, not one that a copy of it was
  # unpacked into.
  if(NOT qz_git_failed)
    file(REAL_PATH "${qz_git_top}" qz_git_top)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" qz_source_top)
    if(NOT qz_git_top STREQUAL qz_source_top)
      set(qz_git_failed 1)
    endif()
  endif()
endif()

if(GIT_FOUND AND NOT qz_git_failed)
  macro(qz_git out)
    execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ${out} OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE qz_git_result ERROR_QUIET)
  endmacro()
  qz_git(qz_describe describe --tags --match "v[0-9]*" --long --dirty --abbrev=12)
  if(NOT qz_git_result AND qz_describe MATCHES "-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
    set(qz_commits "${CMAKE_MATCH_1}")
    set(qz_hash "${CMAKE_MATCH_2}")
    set(qz_dirty "${CMAKE_MATCH_3}")
  else()
    qz_git(qz_commits rev-list --count HEAD)
    qz_git(qz_hash rev-parse --short=12 HEAD)
    qz_git(qz_describe describe --always --dirty)
    set(qz_dirty "")
    if(qz_describe MATCHES "-dirty$")
      set(qz_dirty "-dirty")
    endif()
  endif()
  if(qz_hash)
    set(QZ_BUILD_ID "${qz_hash}${qz_dirty}")
    if(NOT (qz_commits STREQUAL "0" AND qz_dirty STREQUAL ""))
      string(REPLACE "-" "." qz_dirty_suffix "${qz_dirty}")
      set(QZ_FULL_VERSION "${PROJECT_VERSION}+${qz_commits}.g${qz_hash}${qz_dirty_suffix}")
    endif()
  endif()
  # A commit, a checkout or a tag moves HEAD (or the worktree's reflog).
  foreach(qz_git_file HEAD logs/HEAD packed-refs)
    qz_git(qz_git_path rev-parse --path-format=absolute --git-path ${qz_git_file})
    if(EXISTS "${qz_git_path}")
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                   "${qz_git_path}")
    endif()
  endforeach()
endif()

message(STATUS "qz: version ${QZ_FULL_VERSION}, build ${QZ_BUILD_ID}")
