/*
 * Tests the main-thread executor: RunOnMainThread from a worker hands a job to the declared main
 * thread and blocks until it has run, and the main thread runs such jobs while it waits in
 * WaitRunningJobs, in ProcessMessagesUntil or ProcessMessagesFor, or through an installed message
 * pump. The fixture declares the test thread as the main thread before each test and removes any
 * pump or wake-up hook afterwards, so neither reaches the next test. The tests also cover
 * exceptions carried back to the worker, nested waits inside a running job, deadlines, and the
 * reentry guard.
 */
#include "core/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/reentry_guard.h"

namespace travon {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A deadline d from now on the steady clock; a negative d gives one already past, as In(-1s) does.
Clock::time_point In(std::chrono::milliseconds d) { return Clock::now() + d; }

// The test thread is the main thread; nothing stays installed between tests.
class MainThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMainThread(); }
  void TearDown() override {
    SetMessagePump(nullptr);
    SetMainThreadWakeUp(nullptr);
  }
};

// The worker blocks in RunOnMainThread until the main thread, spinning in WaitRunningJobs, runs
// its job, and finished is set only after that, so the wait ends only once the job has run; a wait
// that merely slept would never end.
TEST_F(MainThreadTest, WorkerBlockedOnMainThreadWhileMainThreadWaitsForIt) {
  std::atomic<bool> finished{false};
  int value = 0;
  std::thread worker([&] {
    EXPECT_FALSE(IsMainThread());
    RunOnMainThread([&] {
      EXPECT_TRUE(IsMainThread());
      value = 42;
    });
    EXPECT_EQ(value, 42);  // the job has run when the call returns
    finished = true;
  });
  EXPECT_TRUE(WaitRunningJobs([&] { return finished.load(); }, In(30s)));
  worker.join();
  EXPECT_EQ(value, 42);
}

TEST_F(MainThreadTest, AWorkerThatAsksFirstNeverBecomesTheMainThread) {
  SetMainThread(std::thread::id());  // as before the program's main() has declared its thread
  std::atomic<bool> worker_was_main{true};
  std::atomic<bool> asked{false};
  std::atomic<bool> leave{false};
  std::atomic<bool> worker_is_main_later{true};
  // The worker asks before any main thread is declared and again after one is, and it must be told
  // no both times: the first caller is never taken as the main thread.
  std::thread worker([&] {
    worker_was_main = IsMainThread();
    asked = true;
    while (!leave) std::this_thread::sleep_for(1ms);
    worker_is_main_later = IsMainThread();
  });
  while (!asked) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(worker_was_main);
  EXPECT_FALSE(IsMainThread());  // nobody is, until one is declared
  SetMainThread();
  EXPECT_TRUE(IsMainThread());
  leave = true;
  worker.join();
  EXPECT_FALSE(worker_is_main_later);

  // A job handed over from a worker runs on the declared main thread.
  std::atomic<bool> ran_on_main{false};
  std::atomic<bool> finished{false};
  // The poster blocks until its job has run, so once finished is set ran_on_main has already been
  // written.
  std::thread poster([&] {
    RunOnMainThread([&] { ran_on_main = IsMainThread(); });
    finished = true;
  });
  EXPECT_TRUE(WaitRunningJobs([&] { return finished.load(); }, In(30s)));
  poster.join();
  EXPECT_TRUE(ran_on_main);
}

// The exception thrown by the job on the main thread comes out of RunOnMainThread in the worker,
// while the main thread's WaitRunningJobs still returns true.
TEST_F(MainThreadTest, ExceptionReachesTheWorker) {
  std::atomic<bool> finished{false};
  std::string caught;
  std::thread worker([&] {
    try {
      RunOnMainThread([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    finished = true;
  });
  EXPECT_TRUE(WaitRunningJobs([&] { return finished.load(); }, In(30s)));
  worker.join();
  EXPECT_EQ(caught, "boom");
}

// On the main thread a job runs inline, its exception comes straight out, and nothing is queued,
// so no pending job is found afterwards.
TEST_F(MainThreadTest, OnTheMainThreadAJobRunsAtOnce) {
  int ran = 0;
  RunOnMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_THROW(RunOnMainThread([] { throw std::logic_error("x"); }), std::logic_error);
  EXPECT_EQ(RunPendingMainThreadJobs(), 0);
}

TEST_F(MainThreadTest, JobPostedWhileAJobRunsRunsInItsNestedWait) {
  std::atomic<bool> first_done{false};
  std::atomic<bool> second_ran{false};
  int first_runs = 0, second_runs = 0;
  std::thread second_worker;
  std::thread first_worker([&] {
    RunOnMainThread([&] {
      ++first_runs;
      // The main thread, inside a job, waits for another worker's job.
      second_worker = std::thread([&] {
        RunOnMainThread([&] { ++second_runs; });
        second_ran = true;
      });
      // This wait runs on the main thread inside the first job; it must run the second worker's
      // job too, or the first job, and so the outer wait, never ends.
      EXPECT_TRUE(WaitRunningJobs([&] { return second_ran.load(); }, In(30s)));
    });
    first_done = true;
  });
  EXPECT_TRUE(WaitRunningJobs([&] { return first_done.load(); }, In(30s)));
  first_worker.join();
  second_worker.join();
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(second_runs, 1);
  EXPECT_EQ(RunPendingMainThreadJobs(), 0);
}

TEST_F(MainThreadTest, ManyWorkersEveryJobRunsOnceOnTheMainThread) {
  constexpr int kWorkers = 6, kJobs = 100;
  // A plain int with no lock is enough only because every job runs on the main thread, one at a
  // time: 6 workers of 100 jobs give 600.
  int count = 0;  // touched by the main thread only
  std::atomic<int> finished{0};
  std::atomic<bool> off_main{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int j = 0; j < kJobs; ++j) {
        RunOnMainThread([&] {
          if (!IsMainThread()) off_main = true;
          ++count;
        });
      }
      ++finished;
    });
  }
  EXPECT_TRUE(WaitRunningJobs([&] { return finished.load() == kWorkers; }, In(60s)));
  for (auto& t : workers) t.join();
  EXPECT_EQ(count, kWorkers * kJobs);
  EXPECT_FALSE(off_main.load());
}

TEST_F(MainThreadTest, WaitEndsAtItsDeadline) {
  const auto deadline = In(20ms);
  // A predicate that never holds returns false, and not before the deadline; one that already
  // holds returns true even with the deadline past, so the predicate is tested before the
  // deadline.
  EXPECT_FALSE(WaitRunningJobs([] { return false; }, deadline));
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_TRUE(WaitRunningJobs([] { return true; }, In(-1s)));
}

TEST_F(MainThreadTest, WaitOffTheMainThreadOnlyWaits) {
  std::atomic<bool> flag{false};
  bool result = false;
  // Off the main thread the call only waits for the predicate; result is a plain bool, read only
  // after the join.
  std::thread worker([&] { result = WaitRunningJobs([&] { return flag.load(); }, In(30s)); });
  flag = true;
  worker.join();
  EXPECT_TRUE(result);
}

TEST_F(MainThreadTest, ProcessMessagesRunsPostedJobs) {
  std::atomic<bool> ran{false};
  std::thread worker([&] { RunOnMainThread([&] { ran = true; }); });
  // Even a deadline already past runs what is pending.
  const auto give_up = In(30s);
  while (!ran && Clock::now() < give_up) ProcessMessagesUntil(In(-1ms));
  worker.join();
  EXPECT_TRUE(ran);

  ran = false;
  std::thread worker2([&] { RunOnMainThread([&] { ran = true; }); });
  while (!ran && Clock::now() < give_up) ProcessMessagesFor(10ms);
  worker2.join();
  EXPECT_TRUE(ran);
}

TEST_F(MainThreadTest, ProcessMessagesUsesTheInstalledPumpUntilTheDeadline) {
  std::vector<std::chrono::milliseconds> calls;
  // The pump is handed at most the time left, sleeps at most 5 ms and runs pending jobs itself;
  // ProcessMessagesUntil keeps calling it until the 30 ms deadline, so every max_time is at most
  // 30 ms.
  SetMessagePump([&](std::chrono::milliseconds max_time) {
    calls.push_back(max_time);
    std::this_thread::sleep_for(std::min(max_time, std::chrono::milliseconds(5)));
    RunPendingMainThreadJobs();
  });
  const auto deadline = In(30ms);
  ProcessMessagesUntil(deadline);
  EXPECT_GE(Clock::now(), deadline);
  ASSERT_FALSE(calls.empty());
  for (const auto max_time : calls) EXPECT_LE(max_time, 30ms);
}

TEST_F(MainThreadTest, WakeUpIsCalledForEveryPostedJob) {
  std::atomic<int> wake_ups{0};
  SetMainThreadWakeUp([&] { ++wake_ups; });
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    RunOnMainThread([] {});
    RunOnMainThread([] {});
    finished = true;
  });
  EXPECT_TRUE(WaitRunningJobs([&] { return finished.load(); }, In(30s)));
  worker.join();
  // One wake-up per job posted from a worker: two jobs, two calls.
  EXPECT_EQ(wake_ups.load(), 2);
}

TEST(ReentryGuard, NestedCallIsTurnedAway) {
  bool busy = false;
  int entered = 0;
  std::function<void(int)> handler = [&](int depth) {
    // The guard marks busy while entered; the nested call finds busy set and leaves, so recursing
    // to depth 3 still counts one entry, and busy is cleared again when the guard ends, letting
    // the second top-level call enter.
    ReentryGuard guard(busy);
    if (!guard.Entered()) return;
    ++entered;
    if (depth < 3) handler(depth + 1);  // as a wait inside the handler would
  };
  handler(0);
  EXPECT_EQ(entered, 1);
  EXPECT_FALSE(busy);
  handler(0);
  EXPECT_EQ(entered, 2);
}

}  // namespace
}  // namespace travon
