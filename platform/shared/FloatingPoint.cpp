// The floating-point set-up every unit relies on (Platform.h).
#include <cstdint>

#if defined(__GLIBC__)
#include <fenv.h>
#endif

#include "platform/Platform.h"

namespace Platform {

void MaskFloatingPointExceptions() {
#if defined(__GLIBC__)
  // SSE's exceptions; Windows masks them by default already.
  fedisableexcept(FE_ALL_EXCEPT);
#endif
#if defined(__x86_64__) || defined(__i386__)
  // All six x87 exceptions masked, 64-bit significand, round to nearest.
  const std::uint16_t controlWord = 0x133F;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}

}  // namespace Platform
