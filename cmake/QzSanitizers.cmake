# Builds everything with the sanitizer chosen by QZ_SANITIZE.
if(QZ_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QZ_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QZ_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QZ_SANITIZE must be empty, address or thread, not '${QZ_SANITIZE}'")
endif()

# The fuzz targets need the code they reach built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and instrumented for libFuzzer's coverage so
# that it steers by our own code; only the fuzz targets link libFuzzer.
if(QZ_BUILD_FUZZ)
  if(NOT QZ_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "QZ_BUILD_FUZZ needs QZ_SANITIZE=address; configure with the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
