# Builds each layering probe and checks that it builds or fails as its
# layer says, then checks the feature folders' include cycles.
# -DBUILD_DIR=<build folder> -DSOURCE_DIR=<project root>
# -DPROBES=<target:builds|fails;...>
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

find_program(PYTHON3 python3 REQUIRED)
execute_process(
  COMMAND ${PYTHON3} ${SOURCE_DIR}/scripts/feature_cycles.py --max 3
          ${SOURCE_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The feature folders' includes:\n${output}")
endif()
message(STATUS "The feature folders' include cycles:\n${output}")
