// The headless replay behind quelvarn-trace: the scene from the exact state
// the window starts from, frames run through the window's own ComposeFrame
// with no GL context current, key events delivered through the window's key
// handlers before their frame, and one CSV row per printed frame.
//
// The frame's order is not repeated here: every frame is one ComposeFrame
// call. Rows are read from the scene state after the frame has run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Tavrix_f/KeyScript.h"

namespace QuelvarnTrace {

// Watches the run after every frame (the picture of --svg).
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
  FrameObserver* Observer = nullptr;
};

// Runs the whole trace from the start state (every program-wide variable
// at its static value, then the scene steps of start-up without GL) and
// writes the header and rows to `csv`. Returns false when writing failed.
bool RunTrace(const TraceSettings& settings, std::FILE* csv);

}  // namespace QuelvarnTrace
