# The web build's GL and GLU: GL 1.1 is the project's own fixed-function
# layer over WebGL 2 (platform/web/FixedFunctionGL.cpp), GLU is Debian's
# libglu cross-built into the dependency prefix (scripts/lib/web.sh). They
# stand under the names the other platforms' CMake gives them.
find_library(QUELVARN_GLU_LIBRARY GLU REQUIRED)
find_path(QUELVARN_GLU_INCLUDE_DIR GL/glu.h REQUIRED)
# The headers alone, for the units whose programs link either these or the
# headless GL (app/HeadlessGL.cpp).
add_library(QuelvarnGLHeaders INTERFACE)
target_include_directories(QuelvarnGLHeaders SYSTEM INTERFACE ${QUELVARN_GLU_INCLUDE_DIR})
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES QuelvarnWebGL)
add_library(OpenGL::GLU STATIC IMPORTED)
set_target_properties(OpenGL::GLU PROPERTIES
  IMPORTED_LOCATION ${QUELVARN_GLU_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${QUELVARN_GLU_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES OpenGL::GL)

# The machine's own build of the project, whose image generator makes the
# page's images (the generator's PNG icons need zlib, which emscripten
# lacks here).
set(QUELVARN_LINUX_BUILD "" CACHE PATH "The Linux build whose quelvarn-make-images makes the images")

# quelvarn_node_program(TARGET): a program run with node, on the machine's
# own files, ending with its exit code. The module is compiled at once, as
# node reads it from a file.
function(quelvarn_node_program target)
  target_link_options(${target} PRIVATE
    -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1)
endfunction()

# quelvarn_web_page(TARGET PAGE): the program as a page's module, in
# build-web/page/ beside the page's own files and the images, which the
# page fetches by name from its own folder; PAGE (index.html for quelvarn)
# loads it.
function(quelvarn_web_page target page)
  set(page_dir ${CMAKE_BINARY_DIR}/page)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${page_dir})
  # Asyncify lets the frame loop's waits hand the page back to the browser;
  # EXIT_RUNTIME makes the program's end and its exit code the page's.
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=[FS,ccall,stringToUTF8,lengthBytesUTF8]"
    "-sEXPORTED_FUNCTIONS=[_main,_malloc]")
  set(QUELVARN_PAGE_PROGRAM ${target})
  configure_file(${PROJECT_SOURCE_DIR}/platform/web/page/index.html ${page_dir}/${page} @ONLY)
  if(TARGET quelvarn-page-images)
    return()
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/platform/web/page/page.js ${page_dir}/page.js COPYONLY)
  if(QUELVARN_LINUX_BUILD)
    set(images ${page_dir}/wall.jpg ${page_dir}/pillar.jpg ${page_dir}/sphere.jpg)
    add_custom_command(
      OUTPUT ${images}
      COMMAND ${QUELVARN_LINUX_BUILD}/tools/make-images/quelvarn-make-images ${page_dir}
      DEPENDS ${QUELVARN_LINUX_BUILD}/tools/make-images/quelvarn-make-images
      COMMENT "Generating the demo's textures beside the page"
      VERBATIM)
    add_custom_target(quelvarn-page-images ALL DEPENDS ${images})
  else()
    add_custom_target(quelvarn-page-images)
  endif()
endfunction()
