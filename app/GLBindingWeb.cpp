// The web build's GL binding: GL is the page's fixed-function layer over
// WebGL and GLU is linked in, so both are there once the module runs.
#include "app/GLBinding.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace GLBinding {

bool InitOpenGL() {
  const volatile void* gl = reinterpret_cast<const void*>(&glBegin);
  const volatile void* glu = reinterpret_cast<const void*>(&gluPerspective);
  return gl != nullptr && glu != nullptr;
}

}  // namespace GLBinding
