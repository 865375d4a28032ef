# Sources are globbed so that a new file joins its library without a CMake
# edit; CONFIGURE_DEPENDS re-runs the glob at every build.
function(pennyloom_glob out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A static library that may still be empty while its folder is being filled.
function(pennyloom_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cc)
    file(WRITE ${stub} "// ${name} has no sources yet.\n")
    set(ARG_SOURCES ${stub})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
endfunction()
