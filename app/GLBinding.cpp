#include "app/GLBinding.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <fenv.h>

#include <cstdint>

namespace GLBinding {

void MaskFloatingPointExceptions() {
  fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  // All six x87 exceptions masked, 64-bit significand, round to nearest.
  const std::uint16_t controlWord = 0x133F;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}

bool InitOpenGL() {
  // Taking the addresses keeps both libraries linked in and proves they
  // resolved; the linker would have refused to start the program otherwise.
  const volatile void* gl = reinterpret_cast<const void*>(&glGetString);
  const volatile void* glu = reinterpret_cast<const void*>(&gluPerspective);
  return gl != nullptr && glu != nullptr;
}

}  // namespace GLBinding
