# Fails unless TRACE's rows for ARGS (run in SOURCE, the project's root) have
# the SHA-256 DIGEST. The rows go to WORK/rows.csv, kept after a failure for
# a look. Run with cmake -P.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TRACE} ${ARGS} WORKING_DIRECTORY ${SOURCE}
                OUTPUT_FILE ${WORK}/rows.csv ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TRACE} ${ARGS} failed (${status}): ${errors}")
endif()
file(SHA256 ${WORK}/rows.csv digest)
if(NOT digest STREQUAL DIGEST)
  message(FATAL_ERROR "the rows of ${ARGS} changed: SHA-256 ${digest}, not ${DIGEST} (${WORK}/rows.csv)")
endif()
file(REMOVE ${WORK}/rows.csv)
message(STATUS "the rows of ${ARGS} are the same")
