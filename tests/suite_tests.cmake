# Run at build time (cmake -P) after a test program is linked: lists its GoogleTest suites and
# writes a CTest file that makes each suite one CTest test, named after the suite. One process
# a suite rather than a case keeps `make check` quick on a busy machine, where starting and
# ending a process costs more than most cases; a failing suite's output names its cases.
#   -D PROGRAM=path -D OUTPUT=file -D WORKING_DIRECTORY=dir -D TIMEOUT=seconds [-D EXCLUDE=Suite]
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a full stop, then perhaps a comment; cases are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite STREQUAL "${EXCLUDE}")
      string(APPEND script
        "add_test([=[${suite}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIRECTORY}]=]"
        " TIMEOUT ${TIMEOUT})\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
