# qz-host(1), the manual page, made by Debian's help2man from QZ_USAGE_TEXT,
# the text that qz-host --help prints, and the sections in qz-host.h2m beside
# it: made on the build machine from that
# text, so a cross build gets the same page without running the target's
# qz-host. help2man reads the text through a small script that stands in for
# `qz-host --help`, with its first line's "usage:" set in from the word
# (help2man takes "Usage:" only), so that every form of the command becomes
# an item of the page's description alike; the version is the build's.
#
# Sets QZ_MAN_PAGE (the gzipped page in the build tree) in the caller's
# parent scope, or leaves it empty where help2man is missing.
include_guard(GLOBAL)

find_program(QZ_HELP2MAN help2man)
set(QZ_MAN_PAGE "")
if(NOT QZ_HELP2MAN)
  message(STATUS "qz: no help2man: qz-host's manual page is not made "
                 "(scripts/install-deps.sh installs it)")
else()
  find_program(QZ_GZIP gzip REQUIRED)
  set(qz_man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
  file(MAKE_DIRECTORY ${qz_man_dir})
  file(CONFIGURE OUTPUT ${qz_man_dir}/qz-host-help @ONLY CONTENT [[#!/bin/sh
# qz-host --help for help2man, from @QZ_USAGE_TEXT@.
exec sed '1s/^usage: /       /' '@QZ_USAGE_TEXT@'
]])
  file(CHMOD ${qz_man_dir}/qz-host-help PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  get_filename_component(qz_man_sections ${QZ_USAGE_TEXT} DIRECTORY)
  set(qz_man_sections ${qz_man_sections}/qz-host.h2m)
  set(QZ_MAN_PAGE ${qz_man_dir}/qz-host.1.gz)
  add_custom_command(
    OUTPUT ${QZ_MAN_PAGE}
    COMMAND ${QZ_HELP2MAN} --no-info --section 1 --version-string "qz-host ${QZ_FULL_VERSION}"
            --name "run the qz_ac_pdu plug-in's devices as the controller does"
            --include ${qz_man_sections}
            --output ${qz_man_dir}/qz-host.1 ${qz_man_dir}/qz-host-help
    COMMAND ${QZ_GZIP} -9nf ${qz_man_dir}/qz-host.1
    DEPENDS ${QZ_USAGE_TEXT} ${qz_man_sections} ${qz_man_dir}/qz-host-help
    COMMENT "Writing qz-host(1) with help2man" VERBATIM)
  add_custom_target(qz-host-manual ALL DEPENDS ${QZ_MAN_PAGE})
  # What installs qz-host installs its page: building qz-host alone (as for
  # a first test on a controller) makes it too.
  add_dependencies(qz-host qz-host-manual)
endif()
set(QZ_MAN_PAGE "${QZ_MAN_PAGE}" PARENT_SCOPE)
