/*
 * Runs a loop that waits on a pacer and then passes one frame to Synchronize, until the loop test
 * or a cut-short sleep reports termination. The start and stop functions act on one global
 * pointer, which must be set before StartRendering.
 */
#include "RenderThread/RenderThread.h"

#include <functional>
#include <utility>

#include "RenderThread/FramePacer.h"

namespace RenderThread {

TRenderThread* RenderThreadObj = nullptr;

void TRenderThread::DoRender() { RenderProc(); }

namespace {

// The program's time: the steady clock, and the thread's own sleep, which a
// terminate request cuts short.
class TThreadClock : public TFrameClock {
 public:
  explicit TThreadClock(std::function<bool(Clock::time_point)> sleepUntil)
      : sleepUntil_(std::move(sleepUntil)) {}
  Clock::time_point Now() override { return Clock::now(); }
  bool SleepUntil(Clock::time_point due) override { return sleepUntil_(due); }

 private:
  std::function<bool(Clock::time_point)> sleepUntil_;
};

}  // namespace

void TRenderThread::Execute() {
  TThreadClock clock([this](TFrameClock::Clock::time_point due) { return SleepUntil(due); });
  // The rate is read once here, so changing FramesPerSecond while the loop runs has no effect.
  TFramePacer pacer(FramesPerSecond, clock);
  while (!Terminated()) {
    if (pacer.WaitForFrame()) break;
    Synchronize([this] { DoRender(); });
  }
}

void StartRendering() { RenderThreadObj->Resume(); }

void StopRendering() { delete RenderThreadObj; }

}  // namespace RenderThread
