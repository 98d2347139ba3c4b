// Who serves a pseudo-terminal: the process that holds its other side open, as /proc shows it.

#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "bus/terminal_users.h"
#include "tests/support/card_simulator.h"
#include "tests/support/fake_proc.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_user.h"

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

// A process of the user's that holds the other side of a pseudo-terminal (a card simulator) serves
// it: the descriptor of the terminal it holds too is no use of it. Another user's simulator is
// another program that uses the terminal. The look takes the processes of the /proc tree for the
// user it is given.
TEST(PseudoTerminalServerTest, OnlyTheUsersOwnServerIsNoUserOfItsTerminal) {
  TempFolder folder;
  PseudoTerminal line;
  const std::string index = line.Name().substr(line.Name().rfind('/') + 1);
  const FakeProcFolder proc(folder / "proc");
  proc.AddProcess(4242, "TravonSim", "");
  proc.AddDescriptor(4242, 3, "/dev/ptmx", "tty-index:\t" + index + "\n");
  proc.AddDescriptor(4242, 4, line.Name(), "");
  SerialPortFolders folders{folder / "sys", folder / "dev", {}};
  folders.Proc = proc.Path();
  struct stat st {};
  ASSERT_EQ(::stat(line.Name().c_str(), &st), 0);
  const uid_t owner = ::getuid();  // the tree's entries are the test's
  const std::pair<uid_t, std::string> cases[] = {{owner, ""}, {owner + 1, "is in use by TravonSim (pid 4242)"}};
  for (const auto& [user, use] : cases) {
    SCOPED_TRACE(user == owner ? "the user's own simulator" : "another user's simulator");
    EXPECT_EQ(TerminalUsers(folders, user).UseOf(st.st_rdev), use);
  }
}

}  // namespace
}  // namespace travon::test
