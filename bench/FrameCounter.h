// The frame counter's clocks and settings, shared by the preloaded library
// of the Linux build (FrameCounter.cpp, which times the parts of a frame
// itself) and the OpenGL32.DLL stand-in of the Windows build
// (FrameCounterWin32.cpp), whose bookkeeping is Counter here: it is told
// when a frame makes the context current, releases it, and has been
// presented; it times the frames and writes the report (see
// FrameCounter.cpp for the variables that steer it).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace FrameCounter {

// Seconds on the monotonic clock.
inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds since the epoch, the clock of bash's EPOCHREALTIME.
inline double WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline double EnvSeconds(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text ? value : fallback;
}

// Seconds from the launch to now, given the launch as QUELVARN_FRAMES_T0;
// otherwise what fallback says (-1: unknown).
inline double SinceLaunch(double (*fallback)()) {
  const double launch = EnvSeconds("QUELVARN_FRAMES_T0", -1);
  if (launch >= 0) return WallNow() - launch;
  return fallback ? fallback() : -1;
}

struct Counter {
  double (*launchFallback)() = nullptr;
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

  explicit Counter(double (*fallback)() = nullptr) : launchFallback(fallback) { between.reserve(1 << 16); }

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
    if (FILE* out = std::fopen(report, "wb")) {  // "\n" line ends on every system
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
    const double now = Now();
    if (!started) {
      started = true;
      firstFrame = SinceLaunch(launchFallback);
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
    const double now = Now();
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

}  // namespace FrameCounter
