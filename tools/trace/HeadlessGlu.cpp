// The trace never has a GL context current, so every GL call of a frame
// draws nothing. GLU's sphere would still work out its 800 vertices, sines
// and normals each frame, only to hand them to those calls: more than half
// of a frame's time in sphere mode. This program links its own gluSphere in
// place of GLU's, which does nothing, as the GL calls would.
#include <GL/glu.h>

extern "C" void GLAPIENTRY gluSphere(GLUquadric*, GLdouble, GLint, GLint) {}
