// The progress of a long run on stderr: frames done, frames a second and
// the time left, at most four times a second. On a terminal the line is
// rewritten in place and cleared at the end; elsewhere (--progress into a
// file or pipe) each update is a line of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "tools/trace/Trace.h"

namespace QuelvarnTrace {

class TraceProgress : public FrameObserver {
 public:
  TraceProgress(std::FILE* out, bool terminal, std::uint64_t frames)
      : out_(out), terminal_(terminal), frames_(frames) {}

  void Started() override;
  void FrameDone(std::uint64_t frame) override;
  // Clears the line on a terminal.
  void Finished();

 private:
  using Clock = std::chrono::steady_clock;
  void Show(std::uint64_t frame, Clock::time_point now);

  std::FILE* out_;
  bool terminal_;
  std::uint64_t frames_;
  Clock::time_point start_, next_;
  unsigned untilLook_ = 0;
  bool shown_ = false;
};

}  // namespace QuelvarnTrace
