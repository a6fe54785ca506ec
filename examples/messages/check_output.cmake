# cmake -DEXPECTED=<file> -P check_output.cmake <program> <table>...: runs
# the program on the tables and compares its standard output with the
# expected file exactly (its standard error is shown).
set(command "")
set(seen_p FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(seen_p)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "-P")
    set(seen_p TRUE)
  endif()
endforeach()
list(POP_FRONT command)  # this script
execute_process(COMMAND ${command} OUTPUT_VARIABLE got RESULT_VARIABLE status)
file(READ "${EXPECTED}" want)
if(NOT status EQUAL 0 OR NOT got STREQUAL want)
  message(FATAL_ERROR "${command}: exit status ${status}, output:\n${got}\n"
                      "expected (${EXPECTED}):\n${want}")
endif()
