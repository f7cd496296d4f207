# Provides the imported target `yaml-cpp` (the name Debian's yaml-cpp config
# defines) when that config cannot be found for the target architecture.
#
# Debian's libyaml-cpp-dev cannot be installed for amd64 and mipsel at once.
# The amd64 one stays for the native build, so a mipsel build only has the
# runtime package libyaml-cpp0.7:mipsel. Its headers are architecture
# independent, so the ones in /usr/include serve, and the target links the
# runtime library (libyaml-cpp.so.0.7) by full path. The same fallback covers
# a native build on a machine where only the mipsel -dev package is installed.
#
# Sets yaml-cpp_FOUND, YAML_CPP_LIBRARIES and YAML_CPP_INCLUDE_DIR like the
# config does. Leaves yaml-cpp_FOUND false if nothing usable is installed.
include_guard(GLOBAL)

if(NOT TARGET yaml-cpp)
  find_package(yaml-cpp CONFIG QUIET)
endif()

if(NOT TARGET yaml-cpp)
  # NAMES_PER_DIR: the -dev symlink libyaml-cpp.so first, else the runtime
  # file, searched in the target's multiarch folder (see the toolchain file).
  find_library(QZ_YAML_CPP_LIBRARY
    NAMES yaml-cpp libyaml-cpp.so.0.7 NAMES_PER_DIR
    DOC "yaml-cpp shared library for the target architecture")
  find_path(QZ_YAML_CPP_INCLUDE_DIR yaml-cpp/yaml.h
    DOC "yaml-cpp headers (architecture independent)")

  if(QZ_YAML_CPP_LIBRARY AND QZ_YAML_CPP_INCLUDE_DIR)
    add_library(yaml-cpp SHARED IMPORTED GLOBAL)
    set_target_properties(yaml-cpp PROPERTIES
      IMPORTED_LOCATION "${QZ_YAML_CPP_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${QZ_YAML_CPP_INCLUDE_DIR}")
    set(yaml-cpp_FOUND TRUE)
    set(YAML_CPP_LIBRARIES yaml-cpp)
    set(YAML_CPP_INCLUDE_DIR "${QZ_YAML_CPP_INCLUDE_DIR}")
    message(STATUS "yaml-cpp: ${QZ_YAML_CPP_LIBRARY} (headers ${QZ_YAML_CPP_INCLUDE_DIR})")
  else()
    set(yaml-cpp_FOUND FALSE)
  endif()
endif()
