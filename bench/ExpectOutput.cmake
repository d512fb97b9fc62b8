# Runs a benchmark and passes only when it ends with the expected exit code
# (RESULT, 1 by default: the way a failed check ends it) and the expected
# words in its output. A run that ends otherwise fails the test.
#
#     cmake -DPROGRAM=<path> "-DARGUMENTS=<a b>" -DEXPECTED=<regex> [-DRESULT=<code>] -P ExpectOutput.cmake
if(NOT DEFINED RESULT)
  set(RESULT 1)
endif()
separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
execute_process(COMMAND ${PROGRAM} ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result STREQUAL "${RESULT}")
  message(FATAL_ERROR "${PROGRAM} ended with \"${result}\", not with the exit code ${RESULT}")
endif()
if(NOT output MATCHES "${EXPECTED}")
  message(FATAL_ERROR "${PROGRAM} ended as expected, but did not say: ${EXPECTED}")
endif()
