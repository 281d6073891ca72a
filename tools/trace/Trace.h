// The headless replay behind quelvarn-trace: the scene from the exact state
// the window starts from, frames run through the window's own session
// (RunFrame around ComposeFrame) with no GL context current, key events
// delivered through the window's key handlers before their frame, and one
// CSV row per printed frame.
//
// The frame's order is not repeated here: every frame is one RunFrame call,
// as in the window. Rows are read from the scene state after the frame has
// run.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Tavrix_f/KeyScript.h"

namespace QuelvarnTrace {

using Tavrix_f::KeyEvent;

// Watches the run after every frame (the picture of --svg, the progress).
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // Called once, with the start state in place, before frame 1.
  virtual void Started() = 0;
  // Called after each frame has run.
  virtual void FrameDone(std::uint64_t frame) = 0;
};

struct TraceSettings {
  std::uint64_t Frames = 1000;
  std::uint64_t Every = 1;              // print frames Every, 2 Every, ...
  std::vector<KeyEvent> Events;         // frames never decreasing
  std::vector<FrameObserver*> Observers;
  // Looked at after every frame: once it is not 0 the run stops there.
  const volatile std::sig_atomic_t* Stop = nullptr;
};

struct TraceResult {
  std::uint64_t FramesRun = 0;
  bool Stopped = false;  // by Stop, before the last frame
  bool Written = true;   // false when writing the rows failed: the run
                         // stopped at the first failed write
  int Error = 0;         // then the errno of that write
};

// Runs the whole trace from the start state (every program-wide variable
// at its static value, then the scene steps of start-up without GL) and
// writes the header and rows to `csv`, flushed at the end. A failed write
// stops the run there.
TraceResult RunTrace(const TraceSettings& settings, std::FILE* csv);

}  // namespace QuelvarnTrace
