// A process that ends through exit() while its interfaces are on and busy ends at once, even when
// its bus threads and ports' event threads wait to hand work to a main thread that runs no more.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/simulator_links.h"
#include "core/runtime_folder.h"
#include "tests/bus/bus_test_helpers.h"
#include "tests/support/child_process.h"
#include "tests/support/simulated_cards.h"

namespace travon::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ExitWithActiveInterfaces, EveryExitEndsTheProcess) {
  CardSimulator sims[2];
  // The child opens terminals that this process serves: registered as a simulator's, they are
  // not taken for terminals another program uses.
  const std::string runtime = UserRuntimeFolder();
  ASSERT_EQ(MakeRuntimeFolder(runtime), "");
  std::vector<std::unique_ptr<SimulatorRegistration>> served;
  for (CardSimulator& sim : sims) {
    sim.SetRecordFrames(false);
    sim.SetCard(0x21, std::make_shared<SimulatedIfcPorts>());
    served.push_back(std::make_unique<SimulatorRegistration>(runtime, sim.PortName(), sim.PortName()));
  }
  Clock::duration slowest{};
  for (int i = 0; i < 30; ++i) {
    // Every other run waits until all threads wait for the main thread before it calls exit().
    const bool pause = i % 2 == 1;
    SCOPED_TRACE("run " + std::to_string(i + 1) + (pause ? " after a pause" : " at once"));
    std::vector<std::string> args{sims[0].PortName(), sims[1].PortName()};
    if (pause) args.insert(args.begin(), "--pause");
    ChildProcess child(TRAVON_BUS_EXIT_CHILD, args);
    ASSERT_TRUE(child.WaitForOutput("exit\n", kWaitBound)) << "no traffic: " << child.Errors();
    const auto called = Clock::now();
    // The bound only tells a hang from an end; the child is killed when it passes.
    const std::optional<int> status = child.WaitForEnd(kWaitBound);
    ASSERT_TRUE(status.has_value()) << "exit() did not end the process";
    slowest = std::max(slowest, Clock::now() - called);
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0)
                                    << ": " << child.Errors();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << child.Errors();
  }
  RecordProperty("slowest_exit_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
}

}  // namespace
}  // namespace travon::test
