# qz_expose_folders(target scope folder...): lets the target (and, with
# PUBLIC or INTERFACE, its users) include the headers of each folder by its
# path from the project root, "unidata/log_line.h", and no other folder of
# the source tree. Each folder gets an include directory of its own in the
# build tree that holds a single link, named by the folder's path, to the
# source folder; the project root itself is on no shipped target's include
# path, so the plug-in cannot reach host/ or tests/ even by mistake. Test
# code (tests/, bench/, fuzz/) puts the project root on its own path.
function(qz_expose_folders target scope)
  foreach(folder IN LISTS ARGN)
    string(REPLACE "/" "_" name ${folder})
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
  endforeach()
endfunction()
