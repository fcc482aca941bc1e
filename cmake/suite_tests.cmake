# Run after a test program is built: lists its tests and writes one ctest entry per test suite.
# Inputs: PROGRAM, NAME (the program's target name), OUT, WORKDIR, SOURCE_DIR.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc}):\n${listing}${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines are flush left and end in "." (typed suites add "  # TypeParam = ...").
  if(line MATCHES "^([^ ]+)\\.(  #.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(test "${NAME}:${suite}")
    string(APPEND script
      "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
      " ENVIRONMENT VANTORIX_TEST=1 ENVIRONMENT_MODIFICATION [==[VTX_SOURCE_DIR=set:${SOURCE_DIR}]==])\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
