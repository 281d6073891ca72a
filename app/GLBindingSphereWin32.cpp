// gluSphere's call through the GL binding's pointer, alone in its file: the
// linker takes it from the library only when the program has no gluSphere of
// its own, as the headless trace has.
#include <GL/glu.h>

namespace GLBinding::GLU {
extern void(APIENTRY* gluSphereSlot)(GLUquadric*, GLdouble, GLint, GLint);
}

extern "C" void APIENTRY gluSphere(GLUquadric* q, GLdouble radius, GLint slices, GLint stacks) {
  GLBinding::GLU::gluSphereSlot(q, radius, slices, stacks);
}
