// quelvarn-frame-counter: a preloaded library that counts the frames a
// program presents, without changing the program. It wraps two calls the
// program makes into SDL, forwards each to the real one found with
// dlsym(RTLD_NEXT), and times them:
// - SDL_GL_SwapWindow: a frame is presented when the swap returns;
// - SDL_GL_MakeCurrent: a frame brackets its GL work with the context made
//   current at its start and released at its end, so the time from one
//   release to the next make-current is the time between two frames, which
//   is where a hand-off of the frame between threads shows.
//
// Why SDL's calls and not glXSwapBuffers: SDL looks glXSwapBuffers up with
// dlsym on its own handle of libGL, which never sees a preloaded symbol, so
// a wrapper of it counts nothing. The program's calls into SDL go through
// the dynamic loader and are wrapped like any other. Their arguments are
// passed through untouched, so no SDL header is needed.
//
// Set by the environment (nothing happens without the first):
//   QUELVARN_FRAMES_REPORT  file the report is written to
//   QUELVARN_FRAMES_WARMUP  seconds after the first frame before counting (1)
//   QUELVARN_FRAMES_WINDOW  seconds counted (5)
//   QUELVARN_FRAMES_T0      launch time as bash's EPOCHREALTIME, taken just
//                           before exec; without it the process's start time
//                           from /proc/self/stat (steps of a clock tick)
// The report, "name value" lines, is written once the window has passed
// (by the swap that ends it), or at exit with "complete 0" if it never did:
//   first_frame_ms   launch to the return of the first swap
//   frames           swaps that returned inside the window
//   seconds          the window's length
//   fps              frames / seconds
//   between_us_mean  mean time between two frames inside the window, in us
//   between_us_p50   its median
//   frame_us_mean    mean time of a frame inside the window, from its
//                    make-current to its release, in us
//   complete         1 when the whole window was seen
// Frames are presented and bracketed on one thread, the window's, so the
// counter needs no lock.
#include <dlfcn.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/FrameCounter.h"

namespace {

// Seconds since the process started, from /proc (steps of a clock tick):
// the launch time when QUELVARN_FRAMES_T0 does not give it.
double ProcessAge() {
  // Field 22 of /proc/self/stat: the start in clock ticks since boot. The
  // command name (field 2) may hold spaces, so fields count from its ')'.
  std::ifstream file("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(text.substr(paren + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return -1;
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const double now = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9;
  return now - double(ticks) / double(sysconf(_SC_CLK_TCK));
}

FrameCounter::Counter counter(ProcessAge);

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  static const Swap real = Real<Swap>("SDL_GL_SwapWindow");
  if (real) real(window);
  counter.Swapped();
}

extern "C" int SDL_GL_MakeCurrent(void* window, void* context) {
  using MakeCurrent = int (*)(void*, void*);
  static const MakeCurrent real = Real<MakeCurrent>("SDL_GL_MakeCurrent");
  if (context) counter.Current(true);
  const int result = real ? real(window, context) : -1;
  if (!context) counter.Current(false);
  return result;
}
