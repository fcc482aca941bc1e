# Runs a generator and fails unless it writes the committed file byte for byte: a generator
# changed without regenerating its output is caught here.
#   cmake -DGEN=<program> -DOUT=<scratch file> -DREF=<committed file> -P same_output.cmake
execute_process(COMMAND "${GEN}" "${OUT}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GEN} failed (${rc})")
endif()
file(SHA256 "${OUT}" got)
file(SHA256 "${REF}" want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "${REF} is not what ${GEN} writes now: regenerate it")
endif()
