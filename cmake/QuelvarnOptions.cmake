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
  if(EMSCRIPTEN)
    # C++ exceptions are caught (emscripten's default only throws them).
    target_compile_options(${target} PRIVATE -fexceptions)
    target_link_options(${target} PRIVATE -fexceptions)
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

# A program that runs frames with no window (the trace, headless tests and
# benchmarks): it links the headless platform and the headless GL, whose
# definitions stand in for the window system's and the GL libraries', so it
# needs none of them to run.
# (QuelvarnBackend, which the simulation's units link, then gives it nothing.)
function(quelvarn_headless target)
  set_target_properties(${target} PROPERTIES QUELVARN_HEADLESS ON)
  target_link_libraries(${target} PRIVATE QuelvarnPlatformHeadless HeadlessGL)
endfunction()

# The demo's images beside a program that loads them as quelvarn does, from
# its own directory (tests and benchmarks that run the frames themselves).
function(quelvarn_demo_images_beside target)
  get_target_property(images quelvarn-images QUELVARN_IMAGE_FILES)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${images} $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  add_dependencies(${target} quelvarn-images)
endfunction()
