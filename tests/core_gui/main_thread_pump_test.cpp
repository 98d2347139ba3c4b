#include "core/gui/main_thread_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "core/main_thread.h"
#include "core/reentry_guard.h"

namespace travon {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(MainThreadPump, WorkerJobRunsFromTheRunningEventLoop) {
  QEventLoop loop;
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // bounds a broken run only
  bool on_main = false;
  int runs = 0;
  std::thread worker([&] {
    RunOnMainThread([&] {
      on_main = IsMainThread();
      ++runs;
    });
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(on_main);
}

TEST(MainThreadPump, ProcessMessagesRunsQtEventsAndJobs) {
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  std::atomic<bool> ran{false};
  std::thread worker([&] { RunOnMainThread([&] { ran = true; }); });
  const auto give_up = Clock::now() + 30s;
  while ((!fired || !ran) && Clock::now() < give_up) ProcessMessagesFor(10ms);
  worker.join();
  EXPECT_TRUE(fired);
  EXPECT_TRUE(ran);

  const auto deadline = Clock::now() + 50ms;
  ProcessMessagesUntil(deadline);
  EXPECT_GE(Clock::now(), deadline);
}

TEST(MainThreadPump, WaitingForAWorkerThatNeedsTheMainThread) {
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) RunOnMainThread([] {});
    finished = true;
  });
  EXPECT_TRUE(WaitRunningJobs([&] { return finished.load(); }, Clock::now() + 30s));
  worker.join();
}

// Qt does not fire the timer whose handler runs, but a wait inside lets every other event in:
// a second timer on the same handler stands for any other way in.
TEST(MainThreadPump, GuardedTimerIsNotRunAgainByAWaitInside) {
  QTimer timer, other;
  timer.setInterval(1);
  other.setInterval(1);
  bool busy = false;
  int depth = 0, max_depth = 0, turned_away = 0, entered = 0;
  const auto handler = [&] {
    ReentryGuard guard(busy);
    if (!guard.Entered()) {
      ++turned_away;
      return;
    }
    ++entered;
    max_depth = std::max(max_depth, ++depth);
    ProcessMessagesFor(20ms);  // the timer fires again in here
    --depth;
  };
  QObject::connect(&timer, &QTimer::timeout, handler);
  QObject::connect(&other, &QTimer::timeout, handler);
  timer.start();
  other.start();
  const auto give_up = Clock::now() + 30s;
  while ((turned_away == 0 || entered < 2) && Clock::now() < give_up) ProcessMessagesFor(10ms);
  timer.stop();
  other.stop();
  EXPECT_GT(turned_away, 0);
  EXPECT_GE(entered, 2);
  EXPECT_EQ(max_depth, 1);
}

// After the application was told to quit no event loop runs any more; waits still run jobs and
// sleep instead of spinning. Runs in a process of its own, since the quit cannot be undone.
TEST(MainThreadPump, WaitsAfterQuitRunJobsWithoutSpinning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QCoreApplication::exit(0);
        std::atomic<bool> ran{false};
        std::thread worker([&] { RunOnMainThread([&] { ran = true; }); });
        const auto give_up = Clock::now() + 30s;
        while (!ran && Clock::now() < give_up) ProcessMessagesFor(10ms);
        worker.join();
        const std::clock_t cpu_before = std::clock();
        const auto deadline = Clock::now() + 400ms;
        ProcessMessagesUntil(deadline);
        const double cpu_ms = 1000.0 * double(std::clock() - cpu_before) / CLOCKS_PER_SEC;
        const bool ok = ran && Clock::now() >= deadline && cpu_ms < 200;
        std::fprintf(stderr, ok ? "ok\n" : "failed: ran=%d cpu=%.0f ms\n", int(ran.load()), cpu_ms);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "ok");
}

}  // namespace
}  // namespace travon
