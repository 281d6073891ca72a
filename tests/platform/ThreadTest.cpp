// TThread without a window: with no message loop running, the only one that
// serves synchronised calls is the destructor's wait, which is what these
// tests lean on. Run them under ThreadSanitizer too (label "thread").
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Platform.h"

namespace {

// Runs body as Execute; stops itself in its destructor, as a derived class
// whose Execute uses its own members must.
class TestThread : public Platform::TThread {
 public:
  explicit TestThread(std::function<void(TestThread&)> body)
      : TThread(true), body_(std::move(body)) {}
  ~TestThread() override { TerminateAndWait(); }
  using TThread::SleepUntil;
  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(TestThread&)> body_;
};

TEST(ThreadTest, NeverResumedThreadNeverRunsExecute) {
  std::atomic<bool> ran{false};
  { TestThread thread([&](TestThread&) { ran = true; }); }
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, CreatingItRunningIsRefused) {
  struct Running : Platform::TThread {
    Running() : TThread(false) {}
    void Execute() override {}
  };
  EXPECT_THROW(Running(), std::invalid_argument);
}

TEST(ThreadTest, ResumedThreadRunsUntilTheDestructorSetsTerminated) {
  std::atomic<int> laps{0};
  std::atomic<bool> ended{false};
  {
    TestThread thread([&](TestThread& self) {
      while (!self.Terminated()) ++laps;
      ended = true;
    });
    EXPECT_FALSE(thread.Terminated());
    thread.Resume();
    while (laps == 0) std::this_thread::yield();
  }
  EXPECT_TRUE(ended);  // the destructor waited for the end
}

TEST(ThreadTest, DestructorServesTheCallTheThreadWaitsInAndTheThreadThenSeesTheFlag) {
  const std::thread::id window = std::this_thread::get_id();
  int calls = 0;  // written only on this thread, by the served calls
  std::thread::id ranOn;
  std::atomic<bool> ended{false};
  {
    TestThread thread([&](TestThread& self) {
      do {
        self.Synchronize([&] {
          ++calls;
          ranOn = std::this_thread::get_id();
        });
      } while (!self.Terminated());
      ended = true;
    });
    thread.Resume();
  }
  EXPECT_TRUE(ended);
  EXPECT_GE(calls, 1);
  EXPECT_EQ(ranOn, window);
}

TEST(ThreadTest, ExceptionOfTheSynchronisedMethodIsRaisedAgainInTheThread) {
  std::string caught;
  {
    TestThread thread([&](TestThread& self) {
      try {
        self.Synchronize([] { throw std::runtime_error("from the window's thread"); });
      } catch (const std::runtime_error& e) {
        caught = e.what();
      }
    });
    thread.Resume();
  }
  EXPECT_EQ(caught, "from the window's thread");
}

TEST(ThreadTest, SynchronizeOnTheWindowsThreadRunsTheMethodAtOnce) {
  TestThread thread([](TestThread&) {});
  bool ran = false;
  thread.Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// The thrower's Execute ends with its exception, said on stderr; the process
// and a thread beside it go on, and the other thread still ends as usual.
TEST(ThreadTest, ExceptionEscapingExecuteEndsOnlyTheThread) {
  testing::internal::CaptureStderr();
  std::atomic<int> laps{0};
  std::atomic<bool> thrown{false}, otherEnded{false};
  {
    TestThread other([&](TestThread& self) {
      while (!self.Terminated()) ++laps;
      otherEnded = true;
    });
    other.Resume();
    {
      TestThread thrower([&](TestThread&) {
        thrown = true;
        throw std::runtime_error("frame failed");
      });
      thrower.Resume();
      while (!thrown) std::this_thread::yield();
    }  // the thrower's destructor has waited for its end
    const int after = laps;
    while (laps == after) std::this_thread::yield();  // still counting
    EXPECT_FALSE(otherEnded);
  }
  EXPECT_TRUE(otherEnded);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "quelvarn: a thread stopped on an exception: frame failed\n");
}

// SleepUntil on the real steady clock: it never returns before its due
// time unless told to end, and a terminate request wakes it at once.
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;

// What one SleepUntil(start + after) in a thread returned, and when, in
// milliseconds from start; terminateAfter > 0 tells the thread to end then.
struct Sleep {
  bool told = false;
  double returnedMs = 0;
};
Sleep SleepInAThread(Clock::duration after, Clock::duration terminateAfter = Clock::duration::zero()) {
  std::promise<Sleep> result;
  std::future<Sleep> done = result.get_future();
  const Clock::time_point start = Clock::now();
  TestThread thread([&](TestThread& self) {
    const bool told = self.SleepUntil(start + after);
    result.set_value({told, Milliseconds(Clock::now() - start).count()});
  });
  thread.Resume();
  if (terminateAfter > Clock::duration::zero()) {
    std::this_thread::sleep_until(start + terminateAfter);
    thread.Terminate();
  }
  // Its own deadline: a sleep that is never woken fails here, not at
  // CTest's timeout.
  if (done.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << "SleepUntil did not return within 30 s";
    std::abort();  // the thread still sleeps in a frame that would be gone
  }
  return done.get();
}

TEST(ThreadTest, SleepUntilReturnsNotBeforeItsDueTime) {
  for (const Clock::duration after : {Clock::duration(1ms), Clock::duration(20ms), Clock::duration(50ms)}) {
    const Sleep sleep = SleepInAThread(after);
    EXPECT_FALSE(sleep.told);
    EXPECT_GE(sleep.returnedMs, Milliseconds(after).count());
  }
}

TEST(ThreadTest, SleepUntilAPastTimeReturnsAtOnce) {
  const Sleep sleep = SleepInAThread(-1h);
  EXPECT_FALSE(sleep.told);
  EXPECT_LT(sleep.returnedMs, 20'000);  // not an hour
}

TEST(ThreadTest, TerminateWakesASleepUntil) {
  const Sleep sleep = SleepInAThread(1h, 20ms);
  EXPECT_TRUE(sleep.told);
  EXPECT_GE(sleep.returnedMs, 20);
  EXPECT_LT(sleep.returnedMs, 20'000);  // woken, not at the due time
}

}  // namespace
