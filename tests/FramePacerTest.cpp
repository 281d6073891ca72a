// The frame schedule on a clock of the test's own, to the nanosecond:
// --fps N, the pace --vsync falls back to where the display cannot sync,
// late frames, and a terminate request during the wait.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "RenderThread/FramePacer.h"
#include "app/CommandLine.h"

namespace {

using namespace std::chrono_literals;
using RenderThread::TFrameClock;
using RenderThread::TFramePacer;
using Clock = TFrameClock::Clock;

// Time stands still but for the sleeps, which jump to their due time, and
// what the test adds for the frames' own work.
class FakeClock : public TFrameClock {
 public:
  Clock::time_point Now() override { return now_; }
  bool SleepUntil(Clock::time_point due) override {
    sleeps.push_back(due);
    if (terminateAt && sleeps.size() == terminateAt) return true;
    if (due > now_) now_ = due;
    return false;
  }
  void Spend(Clock::duration work) { now_ += work; }
  // The due times asked for, as milliseconds from the start.
  std::vector<double> SleepsInMilliseconds() const {
    std::vector<double> ms;
    for (Clock::time_point due : sleeps)
      ms.push_back(std::chrono::duration<double, std::milli>(due - kStart).count());
    return ms;
  }

  static constexpr Clock::time_point kStart = Clock::time_point(1h);
  std::vector<Clock::time_point> sleeps;
  std::size_t terminateAt = 0;  // the sleep, counted from 1, that is told to end

 private:
  Clock::time_point now_ = kStart;
};

// Frames of no cost: each frame n is due at n periods after the start.
std::vector<double> DueTimes(int framesPerSecond, int frames) {
  FakeClock clock;
  TFramePacer pacer(framesPerSecond, clock);
  for (int i = 0; i < frames; ++i) EXPECT_FALSE(pacer.WaitForFrame());
  return clock.SleepsInMilliseconds();
}

TEST(FramePacerTest, FpsSixtyIsDueEverySixtiethOfASecond) {
  FakeClock clock;
  EXPECT_EQ(TFramePacer(60, clock).Period(), 16'666'666ns);
  const std::vector<double> due = DueTimes(60, 61);
  ASSERT_EQ(due.size(), 61u);
  for (std::size_t n = 0; n < due.size(); ++n) EXPECT_DOUBLE_EQ(due[n], n * 16.666666) << "frame " << n;
  EXPECT_NEAR(due[60], 1000, 0.001);  // 60 frames a second, not 61
}

TEST(FramePacerTest, EachRateIsItsPeriod) {
  struct Case {
    int rate;
    double periodMs;
  };
  for (const Case c : {Case{1, 1000}, Case{30, 33.333333}, Case{75, 13.333333}, Case{144, 6.944444},
                       Case{1000, 1}}) {
    const std::vector<double> due = DueTimes(c.rate, 3);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_DOUBLE_EQ(due[0], 0) << c.rate;
    EXPECT_DOUBLE_EQ(due[1], c.periodMs) << c.rate;
    EXPECT_DOUBLE_EQ(due[2], 2 * c.periodMs) << c.rate;
  }
}

TEST(FramePacerTest, NoRateNeverSleeps) {
  FakeClock clock;
  TFramePacer pacer(0, clock);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(pacer.WaitForFrame());
  EXPECT_TRUE(clock.sleeps.empty());
}

// A frame that takes longer than the period: the next one is due at once,
// and the one after a whole period later, not in a burst that catches up.
TEST(FramePacerTest, ALateFrameMovesTheScheduleOn) {
  FakeClock clock;
  TFramePacer pacer(100, clock);  // 10 ms
  ASSERT_FALSE(pacer.WaitForFrame());  // frame 0 at 0 ms
  clock.Spend(35ms);
  ASSERT_FALSE(pacer.WaitForFrame());  // frame 1 was due at 10 ms: at once, 35 ms
  clock.Spend(1ms);
  ASSERT_FALSE(pacer.WaitForFrame());  // frame 2: 10 ms after frame 1 began
  clock.Spend(1ms);
  ASSERT_FALSE(pacer.WaitForFrame());
  EXPECT_EQ(clock.SleepsInMilliseconds(), (std::vector<double>{0, 10, 35, 45}));
}

TEST(FramePacerTest, TerminateDuringTheWaitEndsIt) {
  FakeClock clock;
  clock.terminateAt = 3;
  TFramePacer pacer(50, clock);
  EXPECT_FALSE(pacer.WaitForFrame());
  EXPECT_FALSE(pacer.WaitForFrame());
  EXPECT_TRUE(pacer.WaitForFrame());
}

// The pace the command line asks of the frame thread, with or without a
// display that syncs the swaps.
TEST(FramePacerTest, VsyncFallsBackToTheRefreshRate) {
  const std::string cannot = "quelvarn: --vsync: this display cannot sync the swaps; the frames are "
                             "paced on the clock instead, at ";
  struct Case {
    const char* name;
    bool vsync;
    int fps;
    bool synced;
    int refresh;
    int rate;
    std::string note;
  };
  const Case cases[] = {
      {"NoOptions", false, 0, false, 0, 0, ""},
      {"FpsAlone", false, 30, false, 75, 30, ""},
      {"VsyncThatSyncs", true, 0, true, 75, 0, ""},
      {"VsyncThatSyncsWithFps", true, 500, true, 0, 500, ""},
      {"RefreshRateKnown", true, 0, false, 75, 75, cannot + "75 a second (the display's refresh rate)\n"},
      {"RefreshRateUnknown", true, 0, false, 0, 60,
       cannot + "60 a second (the display does not say its refresh rate)\n"},
      {"FpsBelowTheRefreshRate", true, 30, false, 144, 30, cannot + "30 a second (--fps)\n"},
      {"FpsAboveTheRefreshRate", true, 200, false, 144, 144,
       cannot + "144 a second (the display's refresh rate)\n"},
      {"RefreshRateAboveTheLargestFps", true, 0, false, 2000, 1000,
       cannot + "1000 a second (the display's refresh rate)\n"},
  };
  for (const Case& c : cases) {
    CommandLine::TOptions options;
    options.VSync = c.vsync;
    options.FramesPerSecond = c.fps;
    const CommandLine::TPace pace = CommandLine::Pace(options, c.synced, c.refresh);
    EXPECT_EQ(pace.FramesPerSecond, c.rate) << c.name;
    EXPECT_EQ(pace.Note, c.note) << c.name;
  }
}

// The fallback's rate drives the schedule: 75 frames a second at 75 Hz.
TEST(FramePacerTest, VsyncFallbackPacesTheFrames) {
  CommandLine::TOptions options;
  options.VSync = true;
  const std::vector<double> due = DueTimes(CommandLine::Pace(options, false, 75).FramesPerSecond, 76);
  ASSERT_EQ(due.size(), 76u);
  EXPECT_NEAR(due[1], 13.333, 0.001);
  EXPECT_NEAR(due[75], 1000, 0.001);
}

}  // namespace
