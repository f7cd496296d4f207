# Describes probe libraries with abidw and compares the descriptions with
# abidiff. Run with -DABIDW=... -DABIDIFF=... -DABIDW_OPTIONS=...
# -DSUPPRESSIONS=... -DCASE=... -DPROBE=...:
#   baseline  PROBE's description matches BASELINE; else abidiff's report.
#             Skipped with SKIP_REASON, or when there is no BASELINE.
#   swapped   the description of CHANGED (built from a copy of framework/ with
#             MEMBERS swapped) differs from PROBE's, and abidiff's report names
#             each member with its offset change.
# The descriptions are written into the working folder under names of the
# case's own, so that the cases can run at the same time in one folder.

function(describe library out)
  execute_process(COMMAND ${ABIDW} ${ABIDW_OPTIONS} --out-file ${out} ${library}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "abidw failed on ${library}: ${errors}")
  endif()
endfunction()

# abidiff's exit status is a bit field: 1 an error, 2 a usage error, 4 a
# change, 8 an incompatible change.
function(compare old new status_var report_var)
  execute_process(COMMAND ${ABIDIFF} --suppressions ${SUPPRESSIONS} ${old} ${new}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  if(status EQUAL 1 OR status EQUAL 2 OR status EQUAL 3)
    message(FATAL_ERROR "abidiff failed (${status}): ${errors}${report}")
  endif()
  set(${status_var} ${status} PARENT_SCOPE)
  set(${report_var} "${report}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "baseline")
  if(NOT SKIP_REASON STREQUAL "")
    message(STATUS "SKIP: ${SKIP_REASON}")
    return()
  endif()
  if(NOT EXISTS ${BASELINE})
    message(STATUS "SKIP: no baseline ${BASELINE} for this architecture; "
                   "make it with the abi-baseline target")
    return()
  endif()
  describe(${PROBE} baseline-probe.abi)
  compare(${BASELINE} baseline-probe.abi status report)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "framework/ no longer matches ${BASELINE}:\n${report}")
  endif()
elseif(CASE STREQUAL "swapped")
  describe(${PROBE} swapped-probe.abi)
  describe(${CHANGED} swapped-changed.abi)
  compare(swapped-probe.abi swapped-changed.abi status report)
  if(status EQUAL 0)
    message(FATAL_ERROR "abidiff reports no change for the swapped members")
  endif()
  foreach(member IN LISTS MEMBERS)
    if(NOT report MATCHES "[ :]${member}' offset changed from [0-9]+ to [0-9]+")
      message(FATAL_ERROR "abidiff's report does not name ${member}'s offset:\n${report}")
    endif()
  endforeach()
  message(STATUS "abidiff's report:\n${report}")
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
