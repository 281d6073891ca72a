# Compile options every Quelvarn target shares. Floating point is part of the
# behaviour: no contraction into FMA, no fast-math, so that long double
# intermediates and float rounding land exactly where the code puts them.
function(quelvarn_target_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra
    -ffp-contract=off
    -fno-fast-math
    # Source locations in messages name the file relative to the project.
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    # Static run-time libraries: a program needs no DLL besides Windows' own.
    target_link_options(${target} PRIVATE -static)
  endif()
  if(QUELVARN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QUELVARN_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=${QUELVARN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${QUELVARN_SANITIZE})
  endif()
endfunction()
