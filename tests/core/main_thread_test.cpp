#include "core/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace travon {
namespace {

using namespace std::chrono_literals;

std::chrono::steady_clock::time_point In(std::chrono::milliseconds d) { return std::chrono::steady_clock::now() + d; }

class MainThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMainThread(); }
};

TEST_F(MainThreadTest, WorkerBlockedOnMainThreadWhileMainThreadWaitsForIt) {
  std::atomic<bool> finished{false};
  int value = 0;
  std::thread worker([&] {
    RunOnMainThread([&] {
      EXPECT_TRUE(IsMainThread());
      value = 42;
    });
    finished = true;
  });
  EXPECT_TRUE(WaitRunningJobs([&] { return finished.load(); }, In(30s)));
  worker.join();
  EXPECT_EQ(value, 42);
}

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

}  // namespace
}  // namespace travon
