# GL and GLU on Windows, under the names the Linux build gets from
# find_package(OpenGL), so that the units using them build unchanged.
#
# The program does not link Windows' import libraries: its GL binding
# (app/GLBindingWin32.cpp) loads OpenGL32.DLL and GLU32.DLL by name at
# start-up and resolves every entry point by name, so that a missing library
# is reported by the program itself. The headers then need WINGDIAPI,
# APIENTRY and CALLBACK from outside; otherwise gl.h pulls in windows.h,
# which only platform/win32/ includes.
#
# QuelvarnGLHeaders is the headers alone, for the units whose programs link
# either these libraries or the headless GL (app/HeadlessGL.cpp).
add_library(QuelvarnGLHeaders INTERFACE)
target_compile_definitions(QuelvarnGLHeaders INTERFACE
  WINGDIAPI=__declspec\(dllimport\) APIENTRY=__stdcall CALLBACK=__stdcall GLAPIENTRY=__stdcall)
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES "QuelvarnGLHeaders;GLBinding")
add_library(OpenGL::GLU INTERFACE IMPORTED)
set_target_properties(OpenGL::GLU PROPERTIES INTERFACE_LINK_LIBRARIES OpenGL::GL)
