// The GL binding on Windows: OpenGL32.DLL and GLU32.DLL are loaded by name and
// every entry point the program calls is resolved by name, so that a missing
// library or entry point is the program's own clear message instead of the
// system loader's refusal to start it.
//
// How the calls reach the libraries: gl.h and wingdi.h declare the GL and WGL
// functions dllimport, so the compiler calls each one through a pointer named
// __imp_<name>. Those pointers are defined here, one per entry point, and
// filled from GetProcAddress; nothing links opengl32's import library. The
// GLU functions are declared without dllimport and called directly, so they
// are defined here as calls through pointers of their own. (The programs
// that run frames with no window link the headless GL, app/HeadlessGL.cpp,
// instead of this binding.)
//
// The libraries are loaded once at unit initialisation, before main, so that
// every program and test linked with GL can call it; InitOpenGL, start-up's
// loader, reports what failed.
#include <windows.h>

#include "platform/Platform.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <string>

#include "app/GLBinding.h"

// The GL 1.1 and WGL entry points, as the dllimport calls name them.
#define QUELVARN_GL_ENTRY_POINTS(X)                                                         \
  X(glBegin) X(glBindTexture) X(glClear) X(glClearColor) X(glColor3f) X(glDisable)          \
  X(glEnable) X(glEnd) X(glFlush) X(glGenTextures) X(glGetIntegerv) X(glGetString)          \
  X(glGetTexEnviv) X(glGetTexImage) X(glGetTexLevelParameteriv) X(glGetTexParameteriv)      \
  X(glIsTexture) X(glLightfv) X(glLoadIdentity) X(glMatrixMode) X(glNormal3f)               \
  X(glPixelStorei) X(glPopMatrix) X(glPushMatrix) X(glReadPixels) X(glRotatef)              \
  X(glShadeModel) X(glTexCoord2f) X(glTexEnvf) X(glTexImage2D) X(glTexParameterf)           \
  X(glTranslatef) X(glVertex3f) X(glViewport) X(glFinish) X(glGetError)                     \
  X(glOrtho) X(glLineWidth)                                                                 \
  X(wglCreateContext) X(wglDeleteContext) X(wglMakeCurrent) X(wglGetCurrentContext)      \
  X(wglGetProcAddress)

// The GLU entry points: name, result, parameters, arguments.
#define QUELVARN_GLU_ENTRY_POINTS(X)                                                        \
  X(gluPerspective, void, (GLdouble a, GLdouble b, GLdouble c, GLdouble d), (a, b, c, d))   \
  X(gluNewQuadric, GLUquadric*, (void), ())                                                 \
  X(gluDeleteQuadric, void, (GLUquadric * q), (q))                                          \
  X(gluQuadricNormals, void, (GLUquadric * q, GLenum e), (q, e))                            \
  X(gluQuadricTexture, void, (GLUquadric * q, GLboolean b), (q, b))                         \
  X(gluQuadricOrientation, void, (GLUquadric * q, GLenum e), (q, e))                        \
  X(gluQuadricDrawStyle, void, (GLUquadric * q, GLenum e), (q, e))                          \
  X(gluSphere, void, (GLUquadric * q, GLdouble r, GLint s, GLint t), (q, r, s, t))

#define QUELVARN_GL_SLOT(name) extern "C" void* name##Slot __asm__("__imp_" #name);
QUELVARN_GL_ENTRY_POINTS(QUELVARN_GL_SLOT)
#undef QUELVARN_GL_SLOT
#define QUELVARN_GL_SLOT(name) void* name##Slot = nullptr;
QUELVARN_GL_ENTRY_POINTS(QUELVARN_GL_SLOT)
#undef QUELVARN_GL_SLOT

namespace GLBinding::GLU {
#define QUELVARN_GLU_SLOT(name, result, params, args) result(APIENTRY* name##Slot) params = nullptr;
QUELVARN_GLU_ENTRY_POINTS(QUELVARN_GLU_SLOT)
#undef QUELVARN_GLU_SLOT
}  // namespace GLBinding::GLU

namespace {

using namespace GLBinding::GLU;

struct TEntryPoint {
  const char* name;
  void** slot;
};

#define QUELVARN_GL_ENTRY(name) {#name, &name##Slot},
const TEntryPoint kGLEntryPoints[] = {QUELVARN_GL_ENTRY_POINTS(QUELVARN_GL_ENTRY)};
#undef QUELVARN_GL_ENTRY
#define QUELVARN_GLU_ENTRY(name, result, params, args) \
  {#name, reinterpret_cast<void**>(&name##Slot)},
const TEntryPoint kGLUEntryPoints[] = {QUELVARN_GLU_ENTRY_POINTS(QUELVARN_GLU_ENTRY)};
#undef QUELVARN_GLU_ENTRY

// Empty once both libraries and all entry points are there; otherwise what
// is missing, for InitOpenGL's message.
std::string loadFailure = "the GL libraries were not loaded";

// Loads one library and fills its slots; false with loadFailure set when
// the library or one of its entry points is missing.
template <std::size_t N>
bool LoadLibraryEntries(const char* file, const TEntryPoint (&entries)[N]) {
  HMODULE module = LoadLibraryA(file);
  if (!module) {
    loadFailure = std::string("cannot load ") + file + " (system error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  for (const TEntryPoint& entry : entries) {
    *entry.slot = reinterpret_cast<void*>(GetProcAddress(module, entry.name));
    if (!*entry.slot) {
      loadFailure = std::string(file) + " has no entry point " + entry.name;
      return false;
    }
  }
  return true;
}

bool LoadLibraries() {
  if (loadFailure.empty()) return true;
  if (!LoadLibraryEntries("OpenGL32.DLL", kGLEntryPoints)) return false;
  if (!LoadLibraryEntries("GLU32.DLL", kGLUEntryPoints)) return false;
  loadFailure.clear();
  return true;
}

// Unit initialisation.
const bool loadedAtStart = LoadLibraries();

}  // namespace

#define QUELVARN_GLU_THUNK(name, result, params, args) \
  extern "C" result APIENTRY name params { return name##Slot args; }
QUELVARN_GLU_ENTRY_POINTS(QUELVARN_GLU_THUNK)
#undef QUELVARN_GLU_THUNK

namespace GLBinding {

bool InitOpenGL() {
  (void)loadedAtStart;
  if (LoadLibraries()) return true;
  Platform::ShowErrorBox("quelvarn: " + loadFailure);
  Platform::Halt(1);
}

}  // namespace GLBinding
