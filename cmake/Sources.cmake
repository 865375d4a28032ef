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

# Embeds the text file |input| in |target| as the character array |name|,
# readable through the generated header |header| (an include path such as
# "pennyloom/browser/blocker/element_picker_js.h"). Rebuilt when it changes.
function(pennyloom_embed_text target input name header)
  set(output ${PROJECT_BINARY_DIR}/generated/${header})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            -DNAME=${name} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Embedding ${header}")
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE
                             ${PROJECT_BINARY_DIR}/generated)
endfunction()

# Makes |folder| of the source tree includable as "<folder>/..." by |target|
# and its users, through an include root of its own that holds only that
# folder: a layer sees the folders below it, never the project root from
# which every other layer (the engine's internals among them) is reachable.
function(pennyloom_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
