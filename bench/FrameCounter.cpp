// quelvarn-frame-counter: a preloaded library that counts the frames a
// program presents, without changing the program. It wraps the buffer swap
// the program calls, SDL_GL_SwapWindow, forwards to the real one found with
// dlsym(RTLD_NEXT), and times each swap as it returns.
//
// Why SDL's swap and not glXSwapBuffers: SDL looks glXSwapBuffers up with
// dlsym on its own handle of libGL, which never sees a preloaded symbol, so
// a wrapper of it counts nothing. The program's call into SDL goes through
// the dynamic loader and is wrapped like any other. The window is passed
// through untouched, so no SDL header is needed.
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
//   first_frame_ms  launch to the return of the first swap
//   frames          swaps that returned inside the window
//   seconds         the window's length
//   fps             frames / seconds
//   complete        1 when the whole window was seen
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double Now(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double EnvSeconds(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text ? value : fallback;
}

// Seconds from the launch to now, on the clock the launch time was taken on.
double SinceLaunch() {
  const double launch = EnvSeconds("QUELVARN_FRAMES_T0", -1);
  if (launch >= 0) return Now(CLOCK_REALTIME) - launch;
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
  return Now(CLOCK_BOOTTIME) - double(ticks) / double(sysconf(_SC_CLK_TCK));
}

struct Counter {
  const char* report = std::getenv("QUELVARN_FRAMES_REPORT");
  double warmup = EnvSeconds("QUELVARN_FRAMES_WARMUP", 1);
  double window = EnvSeconds("QUELVARN_FRAMES_WINDOW", 5);
  bool started = false;
  bool written = false;
  double firstFrame = -1;  // since launch
  double windowStart = 0, windowEnd = 0;  // monotonic
  long frames = 0;

  void Write(bool complete) {
    if (!report || written) return;
    written = true;
    if (FILE* out = std::fopen(report, "w")) {
      std::fprintf(out, "first_frame_ms %.3f\nframes %ld\nseconds %.3f\nfps %.3f\ncomplete %d\n",
                   firstFrame * 1e3, frames, window, window > 0 ? frames / window : 0.0,
                   complete ? 1 : 0);
      std::fclose(out);
    }
  }

  // One swap has just returned.
  void Swapped() {
    if (!report || written) return;
    const double now = Now(CLOCK_MONOTONIC);
    if (!started) {
      started = true;
      firstFrame = SinceLaunch();
      windowStart = now + warmup;
      windowEnd = windowStart + window;
    }
    if (now >= windowEnd) {
      Write(true);
    } else if (now >= windowStart) {
      ++frames;
    }
  }

  ~Counter() { Write(false); }
};

Counter counter;

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  if (real) real(window);
  counter.Swapped();
}
