#include "app/GLBinding.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace GLBinding {

bool InitOpenGL() {
  // Taking the addresses keeps both libraries linked in and proves they
  // resolved; the linker would have refused to start the program otherwise.
  // glBegin is one the frame calls, so every GL here has it (the page's
  // fixed-function layer included).
  const volatile void* gl = reinterpret_cast<const void*>(&glBegin);
  const volatile void* glu = reinterpret_cast<const void*>(&gluPerspective);
  return gl != nullptr && glu != nullptr;
}

}  // namespace GLBinding
