// A process that ends through exit() while its interfaces are on and busy ends at once, even when
// its bus threads and ports' event threads wait to hand work to a main thread that runs no more,
// and leaves its terminals open to the next program.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The next program that opens a terminal, as a user for whom an exclusive flag (TIOCEXCL) left on
// it counts: the test's own user, or nobody when the test runs as root (root passes the flag).
// Empty when the terminal opens; otherwise why not.
class NextOpen {
 public:
  explicit NextOpen(const std::vector<std::string>& terminals) {
    if (::getuid() != 0) return;
    as_.uid = 65534;
    as_.gid = 65534;
    for (const std::string& terminal : terminals) ::chmod(terminal.c_str(), 0666);
  }
  std::string Refusal(const std::string& terminal) const {
    ChildProcess shell("/bin/sh", {"-c", "exec 3<>\"$1\"", "sh", terminal}, as_);
    const std::optional<int> status = shell.WaitForEnd(kWaitBound);
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
    return "status " + (status ? std::to_string(*status) : std::string("none")) + ": " + shell.Errors();
  }

 private:
  ChildOptions as_;
};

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
  const NextOpen next({sims[0].PortName(), sims[1].PortName()});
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
    for (const CardSimulator& sim : sims) {
      EXPECT_EQ(next.Refusal(sim.PortName()), "") << "the ended program left its terminal locked";
    }
  }
  RecordProperty("slowest_exit_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
}

}  // namespace
}  // namespace travon::test
