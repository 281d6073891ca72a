// TThread without a window: with no message loop running, the only one that
// serves synchronised calls is the destructor's wait, which is what these
// tests lean on. Run them under ThreadSanitizer too (label "thread").
#include <gtest/gtest.h>

#include <atomic>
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

TEST(ThreadTest, ExceptionEscapingExecuteEndsOnlyTheThread) {
  {
    TestThread thread([](TestThread&) { throw std::runtime_error("frame failed"); });
    thread.Resume();
  }
  SUCCEED();  // no std::terminate; the destructor returned
}

}  // namespace
