// The check of checked builds (Debug, sanitizers) that every GL and GLU call
// runs with a context current: linked into a program, it defines the GL and
// GLU entry points the program uses, so that the program's calls and GLU's
// own calls into GL come here first. Each asks the platform whether the
// calling thread has a context current, and ends the program with the entry
// point's name on stderr if not; otherwise it calls the library's own entry
// point, found once with dlsym(RTLD_NEXT).
//
// "Current" is what the program asked for (Platform::CurrentContext), not
// what GL has bound: a released context may stay bound underneath, where GL
// would still draw, so only this check shows a call outside the bracket.
//
// The list is the program's entry points, and glMultMatrixd, through which
// gluPerspective reaches GL; gluSphere's own GL calls are in the list too.
// An entry point that is missing here is not checked, which the test of this
// unit guards against by comparing the list with the GL symbols the
// program's units use.
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"

namespace {

void RequireContext(const char* name) {
  if (Platform::CurrentContext()) return;
  std::fprintf(stderr,
               "quelvarn: %s called with no GL context current on this thread; GL work "
               "goes between MakeCurrent and its release\n",
               name);
  std::abort();
}

template <class F>
F Real(const char* name) {
  void* entry = dlsym(RTLD_NEXT, name);
  if (!entry) {
    std::fprintf(stderr, "quelvarn: the GL library has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(entry);
}

// Two of the libraries' own entry points that this unit leaves alone, so
// that the linker, which drops a library none of whose symbols a program
// uses, keeps both although every call of the program ends here first.
[[gnu::used]] const void* const kKeepLibraries[] = {reinterpret_cast<const void*>(&glGetString),
                                                    reinterpret_cast<const void*>(&gluGetString)};

}  // namespace

// One checked entry point: its result, name, parameters and the arguments
// that pass them on.
#define QUELVARN_CHECKED(Result, name, params, args)                     \
  extern "C" Result GLAPIENTRY name params {                             \
    RequireContext(#name);                                               \
    static const auto real = Real<Result(GLAPIENTRY*) params>(#name);    \
    return real args;                                                    \
  }

QUELVARN_CHECKED(void, glBegin, (GLenum mode), (mode))
QUELVARN_CHECKED(void, glEnd, (), ())
QUELVARN_CHECKED(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
QUELVARN_CHECKED(void, glClear, (GLbitfield mask), (mask))
QUELVARN_CHECKED(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a),
                 (r, g, b, a))
QUELVARN_CHECKED(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
QUELVARN_CHECKED(void, glDisable, (GLenum cap), (cap))
QUELVARN_CHECKED(void, glEnable, (GLenum cap), (cap))
QUELVARN_CHECKED(void, glFlush, (), ())
QUELVARN_CHECKED(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
QUELVARN_CHECKED(void, glGetIntegerv, (GLenum pname, GLint* params), (pname, params))
QUELVARN_CHECKED(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params),
                 (light, pname, params))
QUELVARN_CHECKED(void, glLoadIdentity, (), ())
QUELVARN_CHECKED(void, glMatrixMode, (GLenum mode), (mode))
QUELVARN_CHECKED(void, glMultMatrixd, (const GLdouble* m), (m))
QUELVARN_CHECKED(void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
QUELVARN_CHECKED(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))
QUELVARN_CHECKED(void, glPopMatrix, (), ())
QUELVARN_CHECKED(void, glPushMatrix, (), ())
QUELVARN_CHECKED(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z),
                 (angle, x, y, z))
QUELVARN_CHECKED(void, glShadeModel, (GLenum mode), (mode))
QUELVARN_CHECKED(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
QUELVARN_CHECKED(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param),
                 (target, pname, param))
QUELVARN_CHECKED(void, glTexImage2D,
                 (GLenum target, GLint level, GLint internalFormat, GLsizei width,
                  GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid* pixels),
                 (target, level, internalFormat, width, height, border, format, type, pixels))
QUELVARN_CHECKED(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param),
                 (target, pname, param))
QUELVARN_CHECKED(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
QUELVARN_CHECKED(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
QUELVARN_CHECKED(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),
                 (x, y, width, height))

QUELVARN_CHECKED(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear,
                                        GLdouble zFar),
                 (fovy, aspect, zNear, zFar))
QUELVARN_CHECKED(GLUquadric*, gluNewQuadric, (), ())
QUELVARN_CHECKED(void, gluDeleteQuadric, (GLUquadric * quad), (quad))
QUELVARN_CHECKED(void, gluQuadricDrawStyle, (GLUquadric * quad, GLenum draw), (quad, draw))
QUELVARN_CHECKED(void, gluQuadricNormals, (GLUquadric * quad, GLenum normal), (quad, normal))
QUELVARN_CHECKED(void, gluQuadricOrientation, (GLUquadric * quad, GLenum orientation),
                 (quad, orientation))
QUELVARN_CHECKED(void, gluQuadricTexture, (GLUquadric * quad, GLboolean texture),
                 (quad, texture))
QUELVARN_CHECKED(void, gluSphere, (GLUquadric * quad, GLdouble radius, GLint slices,
                                   GLint stacks),
                 (quad, radius, slices, stacks))
