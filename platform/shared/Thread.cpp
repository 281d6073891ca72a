// TThread and the queue of synchronised calls that the window's thread serves.
//
// A synchronised call is a request on the caller's stack: the caller queues
// it, wakes the message loop and blocks until the window's thread has run it.
// One mutex and one condition guard the queue, the requests' done flags and
// the threads' finished flags, so a waiting destructor hears both of a new
// request and of the thread's end.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/shared/Shared.h"

namespace Platform {

namespace {

struct SyncRequest {
  const std::function<void()>* method;
  std::exception_ptr error;
  bool done = false;
};

struct SyncQueue {
  std::mutex mutex;
  // A request was queued or has run, or a thread has ended.
  std::condition_variable changed;
  std::vector<SyncRequest*> pending;
};

// Never destroyed: at exit a thread may still be blocked on it.
SyncQueue& Queue() {
  static SyncQueue* const queue = new SyncQueue;
  return *queue;
}

}  // namespace

void ServeSynchronizedCalls() {
  SyncQueue& queue = Queue();
  std::vector<SyncRequest*> batch;
  {
    std::lock_guard lock(queue.mutex);
    batch.swap(queue.pending);
  }
  for (SyncRequest* request : batch) {
    try {
      (*request->method)();
    } catch (...) {
      request->error = std::current_exception();
    }
    {
      std::lock_guard lock(queue.mutex);
      request->done = true;  // from here on the request may be gone
    }
    queue.changed.notify_all();
  }
}

struct TThread::Native {
  std::thread thread;
  std::thread::id owner;  // the window's thread, which serves the calls
  std::atomic<bool> terminated{false};
  // The start gate, under gateMutex: Resume opens it, a destructor that
  // comes first cancels the run. The same condition wakes a SleepUntil when
  // the thread is told to terminate.
  std::mutex gateMutex;
  std::condition_variable gate;
  bool resumed = false;
  bool cancelled = false;
  bool finished = false;  // under the queue's mutex
};

TThread::TThread(bool createSuspended) : native(std::make_unique<Native>()) {
  if (!createSuspended)
    throw std::invalid_argument("TThread: create it suspended, then Resume it");
  Native* n = native.get();
  n->owner = std::this_thread::get_id();
  n->thread = std::thread([this, n] {
    bool run;
    {
      std::unique_lock lock(n->gateMutex);
      n->gate.wait(lock, [n] { return n->resumed || n->cancelled; });
      run = !n->cancelled;
    }
    if (run) {
      try {
        Execute();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "quelvarn: a thread stopped on an exception: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "quelvarn: a thread stopped on an exception\n");
      }
    }
    {
      std::lock_guard lock(Queue().mutex);
      n->finished = true;
    }
    Queue().changed.notify_all();
  });
}

TThread::~TThread() { TerminateAndWait(); }

void TThread::Resume() {
  {
    std::lock_guard lock(native->gateMutex);
    native->resumed = true;
  }
  native->gate.notify_all();
}

// The flag is set before the gate's lock is taken, so a SleepUntil that has
// not yet seen it is waiting on the gate when it is woken.
void TThread::Terminate() {
  native->terminated = true;
  { std::lock_guard lock(native->gateMutex); }
  native->gate.notify_all();
}

bool TThread::SleepUntil(std::chrono::steady_clock::time_point due) {
  Native& n = *native;
  std::unique_lock lock(n.gateMutex);
  return n.gate.wait_until(lock, due, [&n] { return n.terminated.load(); });
}

bool TThread::Terminated() const { return native->terminated; }

void TThread::TerminateAndWait() {
  Native& n = *native;
  if (!n.thread.joinable()) return;
  n.terminated = true;
  {
    std::lock_guard lock(n.gateMutex);
    if (!n.resumed) n.cancelled = true;
  }
  n.gate.notify_all();
  if (std::this_thread::get_id() == n.owner) {
    SyncQueue& queue = Queue();
    std::unique_lock lock(queue.mutex);
    while (!n.finished) {
      if (queue.pending.empty()) {
        queue.changed.wait(lock);
        continue;
      }
      lock.unlock();
      ServeSynchronizedCalls();
      lock.lock();
    }
  }
  n.thread.join();
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (std::this_thread::get_id() == native->owner) {
    method();
    return;
  }
  SyncQueue& queue = Queue();
  SyncRequest request{&method, nullptr, false};
  {
    std::lock_guard lock(queue.mutex);
    queue.pending.push_back(&request);
  }
  queue.changed.notify_all();  // a destructor waiting on the window's thread
  WakeMessageLoop();
  {
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&request] { return request.done; });
  }
  if (request.error) std::rethrow_exception(request.error);
}

}  // namespace Platform
