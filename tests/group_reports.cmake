# Lists the tests the groups of the last ctest run named as flaky (failed,
# then passed when run again) or skipped, from the reports scripts/run-group.sh
# writes into REPORTS, one file a group. ctest runs it after its summary.
file(GLOB reports "${REPORTS}/*")
list(SORT reports)
set(flaky "")
set(skipped "")
foreach(report ${reports})
  get_filename_component(group "${report}" NAME)
  file(STRINGS "${report}" lines)
  foreach(line ${lines})
    if(line MATCHES "^flaky (.+)$")
      string(APPEND flaky "  ${group}: ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^skipped (.+)$")
      string(APPEND skipped "  ${group}: ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()
if(flaky)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append
                  "\nTests that failed, then passed when run again:\n${flaky}")
endif()
if(skipped)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append
                  "\nTests skipped:\n${skipped}")
endif()
