# Runs quelvarn-trace built for Windows (under Wine) and the Linux build's
# quelvarn-trace with the same arguments and requires the same rows byte for
# byte, line ends aside, and the same exit code. On a difference it names the
# first row that differs.
#
#   cmake -DWINE=... -DWINDOWS_TRACE=... -DLINUX_TRACE=... -DWORK=dir
#         -DARGS="--frames;3000" -P CompareTrace.cmake
#
# With -DWINDOWS_ROWS_OPTION=--trace the Windows program writes its rows to
# the file that option names instead of stdout (quelvarn.exe's own rows).
foreach(var WINE WINDOWS_TRACE LINUX_TRACE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CompareTrace.cmake: ${var} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${LINUX_TRACE}" ${ARGS}
                OUTPUT_FILE "${WORK}/linux.csv" ERROR_VARIABLE linux_err RESULT_VARIABLE linux_rc)
if(WINDOWS_ROWS_OPTION)
  file(REMOVE "${WORK}/windows.csv")
  execute_process(COMMAND "${WINE}" "${WINDOWS_TRACE}" ${ARGS} ${WINDOWS_ROWS_OPTION} "${WORK}/windows.csv"
                  ERROR_VARIABLE windows_err RESULT_VARIABLE windows_rc)
else()
  execute_process(COMMAND "${WINE}" "${WINDOWS_TRACE}" ${ARGS}
                  OUTPUT_FILE "${WORK}/windows.csv" ERROR_VARIABLE windows_err RESULT_VARIABLE windows_rc)
endif()
if(NOT linux_rc STREQUAL windows_rc)
  message(FATAL_ERROR "exit codes differ: Linux ${linux_rc}, Windows ${windows_rc}\n"
                      "Linux stderr: ${linux_err}\nWindows stderr: ${windows_err}")
endif()
file(READ "${WORK}/linux.csv" linux)
file(READ "${WORK}/windows.csv" windows)
string(REPLACE "\r\n" "\n" windows "${windows}")
if(linux STREQUAL windows)
  string(LENGTH "${linux}" bytes)
  message(STATUS "the same ${bytes} bytes of rows (exit code ${linux_rc})")
  return()
endif()
file(STRINGS "${WORK}/linux.csv" linux_rows)
file(STRINGS "${WORK}/windows.csv" windows_rows)
list(LENGTH linux_rows linux_count)
list(LENGTH windows_rows windows_count)
set(first "")
math(EXPR last "${linux_count} - 1")
foreach(i RANGE 0 ${last})
  if(i GREATER_EQUAL windows_count)
    break()
  endif()
  list(GET linux_rows ${i} a)
  list(GET windows_rows ${i} b)
  string(REPLACE "\r" "" b "${b}")
  if(NOT a STREQUAL b)
    set(first "row ${i}:\n  Linux:   ${a}\n  Windows: ${b}")
    break()
  endif()
endforeach()
message(FATAL_ERROR "the rows differ (Linux ${linux_count} lines, Windows ${windows_count}); "
                    "first difference at ${first}\nWindows stderr: ${windows_err}")
