# Checks what the built plug-in shows a loader: the one exported symbol and
# the libraries it needs. Run with -DLIBRARY=... -DNM=... -DREADELF=...
# [-DFILE_CMD=... -DEXPECT_FILE=regex].

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
# Symbols of a local kind (lower-case letters other than the weak kinds u,
# v and w) are not exported; MIPS lists some in the dynamic table for its GOT.
string(REPLACE "\n" ";" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Zuvw]) (.+)$")
    list(APPEND exported "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT exported STREQUAL "get_providers")
  message(FATAL_ERROR "exports other than get_providers: ${exported}")
endif()

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[(.*)\\]" "\\1" name "${entry}")
  if(NOT name MATCHES "^(libstdc\\+\\+\\.so\\.6|libm\\.so\\.6|libgcc_s\\.so\\.1|libc\\.so\\.6)$")
    message(FATAL_ERROR "needs a library beyond the system run-time: ${name}")
  endif()
endforeach()

if(FILE_CMD)
  execute_process(COMMAND ${FILE_CMD} -L ${LIBRARY} OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES "${EXPECT_FILE}")
    message(FATAL_ERROR "unexpected kind of file: ${kind}")
  endif()
endif()
message(STATUS "exports: ${exported}; needs: ${needed}")
