// The GL and GLU entry points that the frame routines call, in one list for
// the two units that stand in for them: the check of checked builds
// (GLContextCheck.cpp) and the headless GL of the programs that run frames
// with no window (HeadlessGL.cpp).
//
// Each entry is X(result, name, parameters, arguments that pass them on).
// The list is the program's own entry points, and glMultMatrixd, through
// which gluPerspective reaches GL; gluSphere's own GL calls are in it too.
// Tests compare it with the GL symbols the program's units use, so an entry
// point added to the frame routines and not here fails them.
//
// Include <GL/gl.h> and <GL/glu.h> first.
#pragma once

#define QUELVARN_FRAME_GL_ENTRY_POINTS(X)                                                     \
  X(void, glBegin, (GLenum mode), (mode))                                                     \
  X(void, glEnd, (), ())                                                                      \
  X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                  \
  X(void, glClear, (GLbitfield mask), (mask))                                                 \
  X(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))       \
  X(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))                            \
  X(void, glDisable, (GLenum cap), (cap))                                                     \
  X(void, glEnable, (GLenum cap), (cap))                                                      \
  X(void, glFlush, (), ())                                                                    \
  X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                       \
  X(void, glGetIntegerv, (GLenum pname, GLint * params), (pname, params))                     \
  X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params),                     \
    (light, pname, params))                                                                   \
  X(void, glLineWidth, (GLfloat width), (width))                                              \
  X(void, glLoadIdentity, (), ())                                                             \
  X(void, glMatrixMode, (GLenum mode), (mode))                                                \
  X(void, glMultMatrixd, (const GLdouble* m), (m))                                            \
  X(void, glNormal3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                           \
  X(void, glOrtho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,             \
                    GLdouble zNear, GLdouble zFar),                                           \
    (left, right, bottom, top, zNear, zFar))                                                  \
  X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                         \
  X(void, glPopMatrix, (), ())                                                                \
  X(void, glPushMatrix, (), ())                                                               \
  X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))      \
  X(void, glShadeModel, (GLenum mode), (mode))                                                \
  X(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))                                       \
  X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))    \
  X(void, glTexImage2D,                                                                       \
    (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,         \
     GLint border, GLenum format, GLenum type, const GLvoid* pixels),                         \
    (target, level, internalFormat, width, height, border, format, type, pixels))             \
  X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param),                      \
    (target, pname, param))                                                                   \
  X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                         \
  X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                           \
  X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

#define QUELVARN_FRAME_GLU_ENTRY_POINTS(X)                                                    \
  X(void, gluPerspective, (GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar),    \
    (fovy, aspect, zNear, zFar))                                                              \
  X(GLUquadric*, gluNewQuadric, (), ())                                                       \
  X(void, gluDeleteQuadric, (GLUquadric * quad), (quad))                                      \
  X(void, gluQuadricDrawStyle, (GLUquadric * quad, GLenum draw), (quad, draw))                \
  X(void, gluQuadricNormals, (GLUquadric * quad, GLenum normal), (quad, normal))              \
  X(void, gluQuadricOrientation, (GLUquadric * quad, GLenum orientation), (quad, orientation)) \
  X(void, gluQuadricTexture, (GLUquadric * quad, GLboolean texture), (quad, texture))         \
  X(void, gluSphere, (GLUquadric * quad, GLdouble radius, GLint slices, GLint stacks),        \
    (quad, radius, slices, stacks))
