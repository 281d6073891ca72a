// quelvarn-frame-counter: a preloaded library that counts the frames a
// program presents and times the parts of each frame, without changing the
// program. It wraps the calls a frame makes into SDL, GL and GLU, forwards
// each to the real one found with dlsym(RTLD_NEXT), and times them:
// - SDL_GL_SwapWindow: a frame is presented when the swap returns;
// - SDL_GL_MakeCurrent: a frame that brackets its GL work makes the context
//   current before its first GL call and releases it after the swap (a
//   program that keeps its context current makes neither call);
// - glClear, the first GL call of a frame: the drawing starts;
// - gluSphere and glFlush: the ball's sphere and the wait for the picture.
// One frame thus runs: gap (from the end of the last frame to this one's
// first call), make-current, walls and simulation (from glClear to glFlush,
// without the sphere), sphere, flush, swap, release. The period is from one
// swap's return to the next.
//
// Why SDL's calls and not glXSwapBuffers: SDL looks glXSwapBuffers up with
// dlsym on its own handle of libGL, which never sees a preloaded symbol, so
// a wrapper of it counts nothing. The program's calls into SDL, GL and GLU
// go through the dynamic loader and are wrapped like any other. Arguments
// are passed through untouched, so no SDL header is needed.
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
//   between_us_mean  mean gap between two frames inside the window, in us
//   between_us_p50   its median
//   frame_us_mean    mean time of a frame from its first call to the end of
//                    its release (or its swap), in us
//   <part>_us_p50    median of each part over the frames of the window:
//                    gap, make, walls, sphere, flush, swap, release, period
//   switches_window  context switches of the frames' thread per frame, in
//                    the window (voluntary + involuntary, from /proc)
//   switches_process the same for all the process's threads together
//   complete         1 when the whole window was seen
// Frames are presented on one thread, the window's, so the counter needs no
// lock; calls on any other thread are passed through uncounted. (The
// Windows build's counter, FrameCounterWin32.cpp, finds its frames by the
// make-current pair instead, with FrameCounter.h's Counter.)
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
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

#include "bench/FrameCounter.h"

namespace {

using FrameCounter::Now;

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

// Voluntary plus involuntary context switches of one task's status file.
long Switches(const std::string& status) {
  std::ifstream file(status);
  std::string key;
  long value = 0, sum = 0;
  while (file >> key) {
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      file >> value;
      sum += value;
    }
  }
  return sum;
}

long ThreadSwitches() {
  return Switches("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/status");
}

// Threads that have ended by the time of the count are missed; the
// process's threads (the frame thread, GL's) live as long as the program.
long ProcessSwitches() {
  long sum = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.')
        sum += Switches(std::string("/proc/self/task/") + entry->d_name + "/status");
    closedir(dir);
  }
  return sum;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The parts of one frame, in the order they run.
enum Part { kGap, kMake, kWalls, kSphere, kFlush, kSwap, kRelease, kPeriod, kParts };
const char* const kPartNames[kParts] = {"gap",   "make",    "walls",  "sphere",
                                        "flush", "swap",    "release", "period"};

struct PartsCounter {
  const char* report = std::getenv("QUELVARN_FRAMES_REPORT");
  double warmup = FrameCounter::EnvSeconds("QUELVARN_FRAMES_WARMUP", 1);
  double window = FrameCounter::EnvSeconds("QUELVARN_FRAMES_WINDOW", 5);
  bool started = false;
  bool counting = false;
  bool written = false;
  pthread_t owner{};  // the thread that presents the frames
  double firstFrame = -1;                 // since launch
  double windowStart = 0, windowEnd = 0;  // monotonic
  long frames = 0;
  long switchesStart = 0, processSwitchesStart = 0;
  double switchesPerFrame = 0, processSwitchesPerFrame = 0;

  // The running frame. ended: when the last frame ended (its swap or its
  // release returned); begun: when this one made its first call (-1: none
  // yet); drawStart: glClear; lastSwap: the last swap's return. A frame
  // that keeps its context current ends with its swap, one that brackets its
  // work with the release after it; which one is known only when the next
  // frame begins, so until then the end is pending (pendingEnd >= 0).
  double ended = -1, begun = -1, drawStart = -1, lastSwap = -1;
  double pendingEnd = -1;
  bool released = false;
  double part[kParts] = {};
  std::vector<double> samples[kParts];
  std::vector<double> frameTimes;

  PartsCounter() {
    for (auto& s : samples) s.reserve(1 << 16);
    frameTimes.reserve(1 << 16);
  }

  bool OnOwner() const { return started && pthread_equal(owner, pthread_self()); }

  void Write(bool complete) {
    if (!report || written) return;
    written = true;
    std::vector<double>& gaps = samples[kGap];
    const double mean =
        gaps.empty() ? 0 : std::accumulate(gaps.begin(), gaps.end(), 0.0) / double(gaps.size());
    const double frameMean =
        frameTimes.empty() ? 0
                           : std::accumulate(frameTimes.begin(), frameTimes.end(), 0.0) /
                                 double(frameTimes.size());
    FILE* out = std::fopen(report, "w");
    if (!out) return;
    std::fprintf(out,
                 "first_frame_ms %.3f\nframes %ld\nseconds %.3f\nfps %.3f\n"
                 "between_us_mean %.1f\nbetween_us_p50 %.1f\nframe_us_mean %.1f\n",
                 firstFrame * 1e3, frames, window, window > 0 ? double(frames) / window : 0.0,
                 mean * 1e6, Median(gaps) * 1e6, frameMean * 1e6);
    for (int p = 0; p < kParts; ++p)
      std::fprintf(out, "%s_us_p50 %.1f\n", kPartNames[p], Median(samples[p]) * 1e6);
    std::fprintf(out, "switches_window %.2f\nswitches_process %.2f\ncomplete %d\n",
                 switchesPerFrame, processSwitchesPerFrame, complete ? 1 : 0);
    std::fclose(out);
  }

  // The frame's first call: a make-current or its glClear. It settles the
  // last frame's end.
  void Begin(double now) {
    if (pendingEnd >= 0) {
      End(pendingEnd);
      pendingEnd = -1;
    }
    if (begun >= 0) return;
    begun = now;
    part[kGap] = ended >= 0 ? now - ended : 0;
  }

  // The frame has ended at now: its samples are kept if it lay in the window.
  void End(double now) {
    if (counting && begun >= 0 && ended >= 0 && lastSwap >= 0) {
      for (int p = 0; p < kParts; ++p) samples[p].push_back(part[p]);
      frameTimes.push_back(now - begun);
    }
    ended = now;
    begun = -1;
    drawStart = -1;
    for (double& p : part) p = 0;
  }

  void Cleared(double now) {
    if (!report || written || !OnOwner()) return;
    Begin(now);
    drawStart = now;
  }

  void Sphere(double start, double end) {
    if (!report || written || !OnOwner()) return;
    part[kSphere] += end - start;
  }

  void Flushed(double start, double end) {
    if (!report || written || !OnOwner()) return;
    if (drawStart >= 0) part[kWalls] = start - drawStart - part[kSphere];
    part[kFlush] += end - start;
  }

  // One swap ran from start to end.
  void Swapped(double start, double end) {
    if (!report || written) return;
    if (!started) {
      started = true;
      owner = pthread_self();
      firstFrame = FrameCounter::SinceLaunch(ProcessAge);
      windowStart = end + warmup;
      windowEnd = windowStart + window;
    }
    if (!OnOwner()) return;
    part[kSwap] = end - start;
    part[kPeriod] = lastSwap >= 0 ? end - lastSwap : 0;
    if (!counting && end >= windowStart) {
      counting = true;
      switchesStart = ThreadSwitches();
      processSwitchesStart = ProcessSwitches();
    }
    if (end >= windowEnd) {
      if (frames > 0) {
        switchesPerFrame = double(ThreadSwitches() - switchesStart) / double(frames);
        processSwitchesPerFrame = double(ProcessSwitches() - processSwitchesStart) / double(frames);
      }
      counting = false;
      Write(true);
      return;
    }
    if (counting) ++frames;
    lastSwap = end;
    released = false;
    pendingEnd = end;
  }

  // A make-current (making) or release ran from start to end.
  void Current(bool making, double start, double end) {
    if (!report || written || !OnOwner()) return;
    if (making) {
      Begin(start);
      if (drawStart < 0) part[kMake] += end - start;
    } else if (pendingEnd >= 0 && !released) {
      part[kRelease] += end - start;
      released = true;
      pendingEnd = end;
    }
  }

  ~PartsCounter() { Write(false); }
};

PartsCounter counter;

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
  using Swap = void (*)(void*);
  static const Swap real = Real<Swap>("SDL_GL_SwapWindow");
  const double start = Now();
  if (real) real(window);
  counter.Swapped(start, Now());
}

extern "C" int SDL_GL_MakeCurrent(void* window, void* context) {
  using MakeCurrent = int (*)(void*, void*);
  static const MakeCurrent real = Real<MakeCurrent>("SDL_GL_MakeCurrent");
  const double start = Now();
  const int result = real ? real(window, context) : -1;
  counter.Current(context != nullptr, start, Now());
  return result;
}

extern "C" void glClear(unsigned mask) {
  using Clear = void (*)(unsigned);
  static const Clear real = Real<Clear>("glClear");
  counter.Cleared(Now());
  if (real) real(mask);
}

extern "C" void glFlush() {
  using Flush = void (*)();
  static const Flush real = Real<Flush>("glFlush");
  const double start = Now();
  if (real) real();
  counter.Flushed(start, Now());
}

extern "C" void gluSphere(void* quadric, double radius, int slices, int stacks) {
  using Sphere = void (*)(void*, double, int, int);
  static const Sphere real = Real<Sphere>("gluSphere");
  const double start = Now();
  if (real) real(quadric, radius, slices, stacks);
  counter.Sphere(start, Now());
}
