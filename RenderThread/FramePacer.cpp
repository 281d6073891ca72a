/*
 * Sleeps until a stored due time, then advances it by one period, reporting whether the sleep was
 * cut short.
 */
#include "RenderThread/FramePacer.h"

#include <algorithm>

namespace RenderThread {

TFramePacer::TFramePacer(int framesPerSecond, TFrameClock& clock)
    : clock_(clock),
      period_(framesPerSecond > 0
                  ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / framesPerSecond
                  : Clock::duration::zero()),
      due_(period_ > Clock::duration::zero() ? clock.Now() : Clock::time_point()) {}

bool TFramePacer::WaitForFrame() {
  if (period_ == Clock::duration::zero()) return false;
  if (clock_.SleepUntil(due_)) return true;
  // With a 20 ms period, a frame due at 100 but woken at 130 leaves due_ at 130, not 120.
  due_ = std::max(due_ + period_, clock_.Now());
  return false;
}

}  // namespace RenderThread
