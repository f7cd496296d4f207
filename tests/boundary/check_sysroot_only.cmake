# Checks that a build against a sysroot took nothing of the target from the
# build machine: no header the compiler read (Ninja's record of every
# object's headers), no package, library or include folder that CMake found,
# and no library on a link line lies in the build machine's own headers
# (/usr/include, /usr/local/include) or its multiarch folders for the
# target (/usr/lib/TRIPLE, /lib/TRIPLE). The compiler's own files (its C
# and C++ library headers) are the toolchain's and are not counted.
# Run with -DBINARY_DIR= -DNINJA= -DTRIPLE=.
set(forbidden "^(/usr/include/|/usr/local/include/|/usr/lib/${TRIPLE}/|/lib/${TRIPLE}/)")
set(found "")

execute_process(COMMAND ${NINJA} -C ${BINARY_DIR} -t deps OUTPUT_VARIABLE deps RESULT_VARIABLE failed)
if(failed OR deps STREQUAL "")
  message(FATAL_ERROR "ninja -t deps gave nothing for ${BINARY_DIR}")
endif()
string(REGEX MATCHALL "\n    /[^\n]+" headers "${deps}")
list(LENGTH headers header_count)
foreach(header IN LISTS headers)
  string(STRIP "${header}" header)
  if(header MATCHES "${forbidden}")
    list(APPEND found "header ${header}")
  endif()
endforeach()

file(STRINGS ${BINARY_DIR}/CMakeCache.txt entries
     REGEX "^[A-Za-z0-9_.+-]+(_DIR|_LIBRARY|_LIBRARIES|_INCLUDE_DIR|_INCLUDE_DIRS):[A-Z]+=")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^[^=]*=" "" value "${entry}")
  foreach(path IN LISTS value)
    if(path MATCHES "${forbidden}")
      list(APPEND found "cache ${entry}")
    endif()
  endforeach()
endforeach()

file(STRINGS ${BINARY_DIR}/build.ninja links REGEX "^  LINK_LIBRARIES = ")
foreach(line IN LISTS links)
  string(REGEX MATCHALL "[^ ]+" words "${line}")
  foreach(word IN LISTS words)
    string(REGEX REPLACE "^-L|^-Wl,-rpath," "" word "${word}")
    if(word MATCHES "${forbidden}")
      list(APPEND found "link ${word}")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES found)
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "taken from the build machine instead of the sysroot:\n${found}")
endif()
message(STATUS "${header_count} headers read, none from the build machine")
