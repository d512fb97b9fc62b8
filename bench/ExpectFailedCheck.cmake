# Runs a benchmark that must fail one of its checks, and passes only when it
# does so the way a failed check ends it: exit code 1 and the expected words
# in its output. A run that succeeds, crashes or fails for another reason
# fails the test.
#
#     cmake -DPROGRAM=<path> "-DARGUMENTS=<a b>" -DEXPECTED=<regex> -P ExpectFailedCheck.cmake
separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
execute_process(COMMAND ${PROGRAM} ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result STREQUAL "1")
  message(FATAL_ERROR "${PROGRAM} ended with \"${result}\", not with the exit code 1 of a failed check")
endif()
if(NOT output MATCHES "${EXPECTED}")
  message(FATAL_ERROR "${PROGRAM} failed, but did not say: ${EXPECTED}")
endif()
