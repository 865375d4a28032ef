# Builds each layering probe and checks that it builds or fails as its
# layer says. -DBUILD_DIR=<build folder> -DPROBES=<target:builds|fails;...>
foreach(probe ${PROBES})
  string(REPLACE ":" ";" fields "${probe}")
  list(GET fields 0 target)
  list(GET fields 1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(outcome builds)
  else()
    set(outcome fails)
  endif()
  if(NOT outcome STREQUAL expected)
    message(FATAL_ERROR "${target} ${outcome}, but should ${expected}:\n"
                        "${output}")
  endif()
  message(STATUS "${target} ${outcome}, as it should")
endforeach()
