// The GL and GLU of the programs that run frames with no window: the trace,
// and the benchmarks and tests that replay frames headless. They never have
// a context current, so every GL call of a frame would go into the GL
// library's no-op stub, and GLU's sphere would work out its vertices for
// calls that draw nothing. Linked in place of both libraries, this unit
// gives every entry point the frame routines call (GLEntryPoints.h), each
// doing nothing, as GL does with no context current: what a call would
// write (glGenTextures' names, glGetIntegerv's value) stays as the caller
// set it. These programs then need no GL library at all.
//
// On Windows, gl.h declares GL's functions dllimport, so calls reach them
// through a pointer named __imp_<name>; those pointers are defined here and
// lead to the no-ops. GLU's functions are called directly on both systems.
#include <GL/gl.h>
#include <GL/glu.h>

#include "app/GLEntryPoints.h"

// GLU makes a quadric with no context; the headless one is a single object
// of this unit's own, so that the sphere's calls run as they do in a window.
struct GLUquadric {};

namespace {

template <class Result>
Result Nothing() {
  return Result();
}

template <>
GLUquadric* Nothing<GLUquadric*>() {
  static GLUquadric quadric;
  return &quadric;
}

}  // namespace

// The no-ops use none of their parameters.
#pragma GCC diagnostic ignored "-Wunused-parameter"

#define QUELVARN_HEADLESS(Result, name, params, args) \
  extern "C" Result GLAPIENTRY name params { return Nothing<Result>(); }

#if defined(_WIN32)
#define QUELVARN_HEADLESS_GL(Result, name, params, args)                                 \
  namespace {                                                                            \
  Result APIENTRY Headless_##name params { return Nothing<Result>(); }                   \
  }                                                                                      \
  extern "C" Result(APIENTRY* const name##Slot) params __asm__("__imp_" #name);          \
  Result(APIENTRY* const name##Slot) params = &Headless_##name;
#else
#define QUELVARN_HEADLESS_GL QUELVARN_HEADLESS
#endif

QUELVARN_FRAME_GL_ENTRY_POINTS(QUELVARN_HEADLESS_GL)
QUELVARN_FRAME_GLU_ENTRY_POINTS(QUELVARN_HEADLESS)
