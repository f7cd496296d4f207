# Warning flags shared by every target of the project.
add_library(qz_warnings INTERFACE)
add_library(qz::warnings ALIAS qz_warnings)
target_compile_options(qz_warnings INTERFACE -Wall -Wextra -Wpedantic
                                             -Werror=address-of-packed-member)
if(QZ_WARNINGS_AS_ERRORS)
  target_compile_options(qz_warnings INTERFACE -Werror)
endif()
