// Who frees the exception of a job that a worker ran on the main thread: the worker that handles
// it, never the main thread. The main thread lets go of the finished job after it has woken the
// worker; where the job still held the exception, a main thread that let go after the worker's
// handler had ended freed it, unseen by the thread checker, under the worker's feet.
//
// This program's own pthread_cond_broadcast holds the main thread right after it has woken the
// worker, until the worker's handler has ended: the order in which the race went wrong, every
// time.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/main_thread.h"

namespace {

// What the test and the replaced broadcast share.
struct Handover {
  std::atomic<bool> armed{false};    // the main thread is held at its next broadcast
  std::atomic<bool> held{false};     // it was
  std::mutex mutex;
  std::condition_variable handled;   // woken with notify_one, which is not replaced
  bool handler_ended = false;
  std::vector<std::thread::id> freed_on;  // the thread of each destruction of a thrown Probe
};

Handover& State() {
  static Handover state;
  return state;
}

// Thrown by the job; its destruction says on which thread the exception was freed.
struct Probe {
  ~Probe() {
    std::lock_guard lock(State().mutex);
    State().freed_on.push_back(std::this_thread::get_id());
  }
};

}  // namespace

extern "C" int pthread_cond_broadcast(pthread_cond_t* cond) {
  // Looked up at each call: no static of this function is made while others may wait for it.
  const auto real = reinterpret_cast<int (*)(pthread_cond_t*)>(::dlsym(RTLD_NEXT, "pthread_cond_broadcast"));
  const int result = real(cond);
  if (!travon::IsMainThread()) return result;
  Handover& state = State();
  if (state.armed.exchange(false)) {
    state.held = true;
    // Bounded only against a hang: the worker needs nothing of the main thread to end its handler.
    std::unique_lock lock(state.mutex);
    state.handled.wait_for(lock, std::chrono::seconds(30), [&] { return state.handler_ended; });
  }
  return result;
}

namespace travon {
namespace {

TEST(ExceptionHandover, TheWorkerThatHandlesAJobsExceptionFreesIt) {
  Handover& state = State();
  ASSERT_TRUE(IsMainThread());
  std::atomic<bool> caught{false}, finished{false};
  std::thread::id worker_id;
  {
    std::jthread worker([&] {
      try {
        RunOnMainThread([&] {
          state.armed = true;  // the next broadcast of the main thread wakes this worker
          throw Probe();
        });
      } catch (const Probe&) {
        caught = true;
      }
      {
        std::lock_guard lock(state.mutex);
        state.handler_ended = true;
      }
      state.handled.notify_one();
      finished = true;
    });
    worker_id = worker.get_id();
    // Runs the job; returns once the worker is through (only a broken executor never gets there).
    WaitRunningJobs([&] { return finished.load(); });
  }
  ASSERT_TRUE(state.held) << "the main thread's wake-up of the worker did not reach this program's broadcast";
  EXPECT_TRUE(caught);
  std::lock_guard lock(state.mutex);
  ASSERT_FALSE(state.freed_on.empty());
  for (const std::thread::id id : state.freed_on) {
    EXPECT_EQ(id, worker_id) << (id == std::this_thread::get_id() ? "freed by the main thread" : "freed elsewhere");
  }
}

}  // namespace
}  // namespace travon
