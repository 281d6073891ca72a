// quelvarn-frame-counter for the Windows build: an OpenGL32.DLL of its own,
// placed beside the program under test (and preferred to the system's with
// WINEDLLOVERRIDES=opengl32=n,b under Wine). It loads the system's
// OpenGL32.DLL by its full path and hands every entry point on to it
// unchanged, except two: wglMakeCurrent, which it times as the Linux
// counter times SDL_GL_MakeCurrent, and glFlush, which counts the frame.
// Every frame, quelvarn's and the plain loop's (which makes its context
// current only once), ends with one glFlush right before its SwapBuffers;
// gdi32's SwapBuffers itself cannot be reached from here. The report and
// the variables that steer it are those of bench/FrameCounter.cpp.
//
// The other entry points are jumps through a pointer each: on x86-64 the
// arguments are in place at the call already, so a jump forwards any
// signature. Their names are every export of mingw-w64's opengl32 import
// library (OpenGL32Exports.inc, made by CMake), so that GLU32.DLL, which
// imports from the same name, finds all it needs here too.
#include <windows.h>

#include <string>

#include "bench/FrameCounter.h"

#define QUELVARN_FORWARD(name)                                                     \
  extern "C" void* name##Real;                                                     \
  void* name##Real = nullptr;                                                      \
  __asm__(".text\n.globl " #name "\n.p2align 4\n" #name ":\n  jmp *" #name         \
          "Real(%rip)\n.section .drectve\n.ascii \" -export:" #name "\"\n.text\n");
#include "OpenGL32Exports.inc"
#undef QUELVARN_FORWARD

namespace {

struct TForward {
  const char* name;
  void** real;
};
#define QUELVARN_FORWARD(name) {#name, &name##Real},
const TForward kForwards[] = {
#include "OpenGL32Exports.inc"
};
#undef QUELVARN_FORWARD

using MakeCurrentFn = BOOL(WINAPI*)(HDC, HGLRC);
using FlushFn = void(WINAPI*)();
MakeCurrentFn realMakeCurrent = nullptr;
FlushFn realFlush = nullptr;

FrameCounter::Counter counter;

// The system's library, by its full path, so that it is not this one again.
void LoadSystemLibrary() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  HMODULE gl = LoadLibraryW((std::wstring(dir, n) + L"\\opengl32.dll").c_str());
  if (!gl) return;
  for (const TForward& f : kForwards) *f.real = reinterpret_cast<void*>(GetProcAddress(gl, f.name));
  realMakeCurrent =
      reinterpret_cast<MakeCurrentFn>(reinterpret_cast<void*>(GetProcAddress(gl, "wglMakeCurrent")));
  realFlush = reinterpret_cast<FlushFn>(reinterpret_cast<void*>(GetProcAddress(gl, "glFlush")));
}

const bool loaded = (LoadSystemLibrary(), true);

}  // namespace

// wglMakeCurrent under another C++ name: windows.h declares the real one.
extern "C" BOOL WINAPI CountingMakeCurrent(HDC dc, HGLRC rc) __asm__("wglMakeCurrent");
__asm__(".section .drectve\n.ascii \" -export:wglMakeCurrent\"\n.text\n");

extern "C" BOOL WINAPI CountingMakeCurrent(HDC dc, HGLRC rc) {
  (void)loaded;
  if (rc) counter.Current(true);
  const BOOL result = realMakeCurrent ? realMakeCurrent(dc, rc) : FALSE;
  if (!rc) counter.Current(false);
  return result;
}

// glFlush likewise.
extern "C" void WINAPI CountingFlush() __asm__("glFlush");
__asm__(".section .drectve\n.ascii \" -export:glFlush\"\n.text\n");

extern "C" void WINAPI CountingFlush() {
  (void)loaded;
  if (realFlush) realFlush();
  counter.Swapped();
}
