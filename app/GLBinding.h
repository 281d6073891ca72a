// The program's binding to GL and GLU. The libraries are linked, so their
// entry points are resolved by the dynamic loader before main runs; what is
// left here is a check that both libraries answer. (The floating-point set-up
// every unit relies on is the platform's: Platform::MaskFloatingPointExceptions.)
#pragma once

namespace GLBinding {

// True when both the GL and the GLU library are loaded.
bool InitOpenGL();

}  // namespace GLBinding
