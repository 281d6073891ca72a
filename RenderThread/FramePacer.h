// The frame schedule of the frame thread: with a rate, frame n is due one
// period after frame n - 1 was; a frame that comes late moves the schedule
// on rather than being caught up with a burst, so no second ever holds more
// than the rate. Without a rate every frame is due at once.
//
// Time comes from a TFrameClock: the steady clock and the thread's own
// SleepUntil in the program, a clock of the test's own in the tests, so that
// the schedule can be checked to the nanosecond.
#pragma once

#include <chrono>

namespace RenderThread {

class TFrameClock {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~TFrameClock() = default;
  virtual Clock::time_point Now() = 0;
  // Waits until due, or less when the thread is told to end meanwhile.
  // True when it was told.
  virtual bool SleepUntil(Clock::time_point due) = 0;
};

class TFramePacer {
 public:
  using Clock = TFrameClock::Clock;
  // framesPerSecond 0: no pacing; else frames a second at most.
  TFramePacer(int framesPerSecond, TFrameClock& clock);
  // Returns once the next frame is due, or true at once when the thread is
  // told to end while it waits.
  bool WaitForFrame();
  Clock::duration Period() const { return period_; }

 private:
  TFrameClock& clock_;
  Clock::duration period_;
  Clock::time_point due_;
};

}  // namespace RenderThread
