# Fails when PROGRAM needs a GL, GLX, GLU or EGL library, or a window system's
# (SDL, X11, whose packages bring GL's along), among the shared libraries ldd
# lists for it. Run with cmake -P. The program's own needs only: a library
# that the sanitizer runs preload into every process is not the program's.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_PRELOAD ldd ${PROGRAM}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT listing MATCHES "libc\\.so")
  message(FATAL_ERROR "ldd failed on ${PROGRAM}:\n${listing}")
endif()
string(REGEX MATCHALL "lib(GL|GLX|GLU|OpenGL|EGL|GLdispatch|gbm|SDL2|X11|xcb)[-.][^ \t\n]*"
       found "${listing}")
list(REMOVE_DUPLICATES found)
if(found)
  message(FATAL_ERROR "${PROGRAM} needs ${found}:\n${listing}")
endif()
message(STATUS "${PROGRAM} needs no GL or window-system library")
