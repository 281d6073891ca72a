#include "RenderThread/RenderThread.h"

#include <algorithm>
#include <chrono>

namespace RenderThread {

TRenderThread* RenderThreadObj = nullptr;

void TRenderThread::DoRender() { RenderProc(); }

// With a frame rate, frame n is due one period after frame n - 1 was; a
// frame that comes late moves the schedule on rather than being caught up
// with a burst, so no second ever holds more than the rate.
void TRenderThread::Execute() {
  using Clock = std::chrono::steady_clock;
  const Clock::duration period =
      FramesPerSecond > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                                FramesPerSecond
                          : Clock::duration::zero();
  Clock::time_point due = Clock::now();
  while (!Terminated()) {
    if (period > Clock::duration::zero()) {
      if (SleepUntil(due)) break;
      due = std::max(due + period, Clock::now());
    }
    Synchronize([this] { DoRender(); });
  }
}

void StartRendering() { RenderThreadObj->Resume(); }

void StopRendering() { delete RenderThreadObj; }

}  // namespace RenderThread
