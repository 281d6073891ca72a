// The program's binding to GL and GLU. The libraries are linked, so their
// entry points are resolved by the dynamic loader before main runs; what is
// left here is the floating-point set-up every unit relies on and a check
// that both libraries answer.
#pragma once

namespace GLBinding {

// Masks every floating-point exception for the rest of the run and keeps
// x87 intermediates at full extended precision: a division by zero gives an
// infinity, an invalid operation a NaN, and nothing traps.
void MaskFloatingPointExceptions();

// True when both the GL and the GLU library are loaded.
bool InitOpenGL();

}  // namespace GLBinding
