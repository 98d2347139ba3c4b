// Who serves a pseudo-terminal: the process that holds its other side open, as /proc shows it.

#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "bus/terminal_users.h"
#include "tests/support/card_simulator.h"
#include "tests/support/fake_proc.h"
#include "tests/support/temp_folder.h"

namespace travon::test {
namespace {

std::string OwnProgramName() {
  std::string name;
  std::getline(std::ifstream("/proc/self/comm"), name);
  return name;
}

TEST(PseudoTerminalServerTest, TheProcessThatHoldsTheOtherSideServesIt) {
  CardSimulator sim;  // this process holds the other side of its terminal
  struct stat st {};
  ASSERT_EQ(::stat(sim.PortName().c_str(), &st), 0);
  const std::optional<TerminalServer> server = PseudoTerminalServer(st.st_rdev);
  ASSERT_TRUE(server.has_value());
  EXPECT_EQ(server->Pid, ::getpid());
  EXPECT_EQ(server->Program, OwnProgramName());

  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_FALSE(PseudoTerminalServer(st.st_rdev).has_value()) << "no pseudo-terminal, no server";
}

// The look goes on past processes it cannot read, before and after the one it must find; a holder
// of another terminal's other side or of another device does not count; of two holders (a child
// that inherited the descriptor) the lower process id serves.
TEST(PseudoTerminalServerTest, TheLookGoesOnPastProcessesItCannotReadAndNamesTheLowestHolder) {
  TempFolder folder;
  const FakeProcFolder proc(folder / "proc");
  const pid_t simulator = proc.AmongUnreadable({5100, 5101, 5102, 5103, 5104});
  proc.AddProcess(simulator, "TravonSim", "");
  proc.AddDescriptor(simulator, 3, "/dev/null", "");
  proc.AddDescriptor(simulator, 4, "/dev/ptmx", "tty-index:\t7\n");
  proc.AddProcess(9000, "inherited", "");
  proc.AddDescriptor(9000, 4, "/dev/pts/ptmx", "tty-index:\t7\n");
  proc.AddProcess(100, "xterm", "");
  proc.AddDescriptor(100, 5, "/dev/ptmx", "tty-index:\t17\n");
  proc.AddDescriptor(100, 6, "/dev/null", "tty-index:\t8\n");

  const auto pts = [](unsigned index) { return makedev(UNIX98_PTY_SLAVE_MAJOR, index); };
  const std::optional<TerminalServer> seven = PseudoTerminalServer(pts(7), proc.Path());
  ASSERT_TRUE(seven.has_value());
  EXPECT_EQ(seven->Pid, simulator);
  EXPECT_EQ(seven->Program, "TravonSim");
  const std::optional<TerminalServer> seventeen = PseudoTerminalServer(pts(17), proc.Path());
  ASSERT_TRUE(seventeen.has_value());
  EXPECT_EQ(seventeen->Pid, 100);
  EXPECT_EQ(seventeen->Program, "xterm");
  EXPECT_FALSE(PseudoTerminalServer(pts(8), proc.Path()).has_value());
  EXPECT_FALSE(PseudoTerminalServer(pts(7), folder / "no-proc").has_value());
}

}  // namespace
}  // namespace travon::test
