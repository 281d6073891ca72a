# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, for std::thread). Programs run here through Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELVARN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELVARN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELVARN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELVARN_MINGW_TRIPLET}-windres)

# Headers and libraries of the target only (mingw-w64's, and the roots given
# with -DCMAKE_FIND_ROOT_PATH, such as the cross-built dependencies);
# programs of the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUELVARN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools built here run under Wine.
find_program(QUELVARN_WINE NAMES wine)
if(QUELVARN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELVARN_WINE})
endif()
