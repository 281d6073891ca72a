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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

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
  double firstFrame = -1;                 // since launch
  double windowStart = 0, windowEnd = 0;  // monotonic
  long frames = 0;
  double released = -1;          // when the last frame released the context
  double made = -1;              // when the running frame made it current
  std::vector<double> between;   // seconds, inside the window
  double frameTime = 0;          // seconds, the frames inside the window
  long framesTimed = 0;

  Counter() { between.reserve(1 << 16); }

  bool Counting(double now) const { return started && now >= windowStart && now < windowEnd; }

  void Write(bool complete) {
    if (!report || written) return;
    written = true;
    double mean = 0, median = 0;
    if (!between.empty()) {
      mean = std::accumulate(between.begin(), between.end(), 0.0) / double(between.size());
      std::nth_element(between.begin(), between.begin() + long(between.size() / 2), between.end());
      median = between[between.size() / 2];
    }
    if (FILE* out = std::fopen(report, "w")) {
      std::fprintf(out,
                   "first_frame_ms %.3f\nframes %ld\nseconds %.3f\nfps %.3f\n"
                   "between_us_mean %.1f\nbetween_us_p50 %.1f\nframe_us_mean %.1f\ncomplete %d\n",
                   firstFrame * 1e3, frames, window, window > 0 ? double(frames) / window : 0.0,
                   mean * 1e6, median * 1e6, framesTimed ? frameTime / double(framesTimed) * 1e6 : 0.0,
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

  // The context is about to be made current (true) or has been released.
  void Current(bool making) {
    if (!report || written) return;
    const double now = Now(CLOCK_MONOTONIC);
    if (!making) {
      if (made >= 0 && Counting(now)) {
        frameTime += now - made;
        ++framesTimed;
      }
      made = -1;
      released = now;
    } else if (released >= 0) {
      if (Counting(now)) between.push_back(now - released);
      released = -1;  // a second make-current in a row is no new frame
      made = now;
    }
  }

  ~Counter() { Write(false); }
};

Counter counter;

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
