// A terminal that another program uses is neither offered nor opened: the controlling terminal of
// a process (a shell, a login prompt), a terminal another process holds open without a lock (a
// serial monitor), the kernel's console line; whether named by its device or by a link to it.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/com_port.h"
#include "bus/device_number.h"
#include "bus/terminal_users.h"
#include "core/main_thread.h"
#include "tests/support/fake_proc.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_user.h"

namespace travon::test {
namespace {

namespace fs = std::filesystem;

std::string DeviceNumber(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? DeviceNumberText(st.st_rdev) : std::string();
}

// The machine as the port list sees it: the kernel's tty class names a serial device for each
// terminal of the test (so each is offered by the rules of the list alone), the device files are
// links to them, and one of them carries the kernel's console.
class PortInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    for (const char* sub : {"sys/console", "dev", "run", "links"}) fs::create_directories(root / sub);
    fs::permissions(root / "run", fs::perms::owner_all);
  }
  // `name` in /dev (and in the tty class) leads to `terminal`.
  void Device(const std::string& name, const std::string& terminal) {
    fs::create_directories(root / ("sys/" + name + "/device"));
    std::ofstream(root / ("sys/" + name + "/dev")) << DeviceNumber(terminal) << "\n";
    fs::create_symlink(terminal, root / ("dev/" + name));
  }
  SerialPortFolders Folders() const { return {root / "sys", root / "dev", {root / "run"}}; }

  TempFolder root;
};

TEST_F(PortInUseTest, ATerminalAnotherProgramUsesIsNeitherOfferedNorOpened) {
  PseudoTerminal shell, monitor, console, free_line;
  const TerminalUser session_leader(shell.Name(), TerminalUser::ControllingTerminal);
  const TerminalUser holder(monitor.Name(), TerminalUser::HoldsOpen);
  Device("ttyUSB0", shell.Name());
  Device("ttyUSB1", monitor.Name());
  Device("ttyS0", console.Name());
  Device("ttyUSB2", free_line.Name());
  std::ofstream(root / "sys/console/active") << "tty0 ttyS0\n";
  const std::vector<PseudoTerminal*> terminals{&shell, &monitor, &console, &free_line};
  std::vector<std::string> settings;
  for (PseudoTerminal* terminal : terminals) settings.push_back(terminal->Settings());

  const std::string in_use_by_leader = "is in use by sleep (pid " + std::to_string(session_leader.Pid()) + ")";
  const std::string in_use_by_holder = "is in use by sleep (pid " + std::to_string(holder.Pid()) + ")";
  struct Case {
    std::string path;
    std::string terminal;
    std::string refusal;  // empty: offered and opened
  };
  const std::vector<Case> cases{
      {root / "dev/ttyUSB0", shell.Name(), in_use_by_leader},
      {shell.Name(), shell.Name(), in_use_by_leader},
      {root / "links/shell.bus", shell.Name(), in_use_by_leader},
      {root / "dev/ttyUSB1", monitor.Name(), in_use_by_holder},
      {monitor.Name(), monitor.Name(), in_use_by_holder},
      {root / "links/monitor.bus", monitor.Name(), in_use_by_holder},
      {root / "dev/ttyS0", console.Name(), "carries the kernel's console"},
      {root / "dev/ttyUSB2", free_line.Name(), ""},
      {root / "links/free.bus", free_line.Name(), ""},
  };
  fs::create_symlink(shell.Name(), root / "links/shell.bus");
  fs::create_symlink(monitor.Name(), root / "links/monitor.bus");
  fs::create_symlink(free_line.Name(), root / "links/free.bus");

  std::vector<std::string> offered;
  EnumSerialPorts(&offered, Folders());
  EXPECT_EQ(offered, std::vector<std::string>{root / "dev/ttyUSB2"});
  const TerminalUsers users(Folders());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SerialPortOpens(c.path, users), c.refusal.empty());
    std::string why;
    const int fd = OpenUnusedTerminal(c.path, users, why);
    if (fd >= 0) ::close(fd);
    const std::string names = c.path == c.terminal ? c.path : c.path + " (" + c.terminal + ")";
    EXPECT_EQ(fd >= 0, c.refusal.empty()) << why;
    EXPECT_EQ(why, c.refusal.empty() ? "" : names + " " + c.refusal);
  }

  // The port of an interface goes the same way: refused with the reason, and the terminal is
  // left as it was. (The console comes from the machine's own tty class there.)
  for (const Case& c : cases) {
    if (c.terminal == console.Name()) continue;
    SCOPED_TRACE(c.path);
    TComPort port;
    port.Port = c.path;
    try {
      port.Open();
      EXPECT_TRUE(c.refusal.empty()) << "opened";
      port.SendString("?30020000\r");
      port.Close();
    } catch (const EComError& e) {
      const std::string names = c.path == c.terminal ? c.path : c.path + " (" + c.terminal + ")";
      EXPECT_EQ(std::string(e.what()), "TCOMPORT : cannot open " + c.path + "\r" + names + " " + c.refusal);
    }
  }
  for (std::size_t i = 0; i + 1 < terminals.size(); ++i) {
    EXPECT_EQ(terminals[i]->Written(), "") << terminals[i]->Name();
    EXPECT_EQ(terminals[i]->Settings(), settings[i]) << terminals[i]->Name();
  }
  EXPECT_EQ(free_line.Written(), "?30020000\r?30020000\r") << "the control: the free line was used";
}

// Once the other program has ended, its terminal is free again.
TEST_F(PortInUseTest, ATerminalIsFreeAgainWhenItsUserEnds) {
  PseudoTerminal shell;
  Device("ttyUSB0", shell.Name());
  {
    const TerminalUser session_leader(shell.Name(), TerminalUser::ControllingTerminal);
    EXPECT_FALSE(SerialPortOpens(shell.Name(), TerminalUsers(Folders())));
  }
  std::vector<std::string> offered;
  EnumSerialPorts(&offered, Folders());
  EXPECT_EQ(offered, std::vector<std::string>{root / "dev/ttyUSB0"});
}

// A process the look cannot read (it ended between the open and the read of its entry) is no user
// of any port: the listing, the open check and the port go on, and the other processes still count,
// whether the look meets them before or after the ones it cannot read.
TEST_F(PortInUseTest, AProcessThatCannotBeReadIsNoUserAndTheLookGoesOn) {
  PseudoTerminal shell, free_line;
  Device("ttyUSB0", shell.Name());
  Device("ttyUSB1", free_line.Name());
  const FakeProcFolder proc(root / "proc");
  const pid_t shell_pid = proc.AmongUnreadable({4240, 4241, 4242, 4243, 4244});
  proc.AddProcess(shell_pid, "login sh", shell.Name());  // a shell on the test's terminal
  SerialPortFolders folders = Folders();
  folders.Proc = proc.Path();
  const std::string refusal = shell.Name() + " is in use by login sh (pid " + std::to_string(shell_pid) + ")";

  std::vector<std::string> offered;
  EXPECT_EQ(EnumSerialPorts(&offered, folders), 1);
  EXPECT_EQ(offered, std::vector<std::string>{root / "dev/ttyUSB1"});
  const TerminalUsers users(folders);
  std::string why;
  EXPECT_EQ(OpenUnusedTerminal(shell.Name(), users, why), -1);
  EXPECT_EQ(why, refusal);
  const int fd = OpenUnusedTerminal(free_line.Name(), users, why);
  EXPECT_GE(fd, 0) << why;
  if (fd >= 0) ::close(fd);

  // An interface's port takes the same look when it opens.
  for (PseudoTerminal* terminal : {&shell, &free_line}) {
    SCOPED_TRACE(terminal->Name());
    TComPort port;
    port.Port = terminal->Name();
    port.Folders = folders;
    try {
      port.Open();
      port.SendString("?20010000\r");
      port.Close();
      EXPECT_EQ(terminal, &free_line) << "opened";
    } catch (const EComError& e) {
      EXPECT_EQ(std::string(e.what()), "TCOMPORT : cannot open " + terminal->Name() + "\r" + refusal);
    }
  }
  EXPECT_EQ(shell.Written(), "");
  EXPECT_EQ(free_line.Written(), "?20010000\r");
}

// The look answers for the terminal a path led to when it was looked at. A link that is moved
// before the open (between the question and the open) leads to a terminal nobody asked about:
// the open is refused and the terminal left as it was.
class LinkMovedWhenAsked : public TerminalUsers {
 public:
  LinkMovedWhenAsked(const SerialPortFolders& folders, std::string link, std::string target)
      : TerminalUsers(folders), link_(std::move(link)), target_(std::move(target)) {}
  std::string UseOf(dev_t device) const override {
    fs::remove(link_);
    fs::create_symlink(target_, link_);
    return TerminalUsers::UseOf(device);
  }

 private:
  std::string link_;
  std::string target_;
};

TEST_F(PortInUseTest, ALinkMovedWhileThePortOpensIsRefused) {
  PseudoTerminal free_line, shell;
  const TerminalUser session_leader(shell.Name(), TerminalUser::ControllingTerminal);
  const std::string settings = shell.Settings();
  const std::string link = root / "links/moving.bus";
  fs::create_symlink(free_line.Name(), link);
  const LinkMovedWhenAsked users(Folders(), link, shell.Name());
  std::string why;
  const int fd = OpenUnusedTerminal(link, users, why);
  if (fd >= 0) ::close(fd);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(why, link + " (" + shell.Name() + ") changed while it was opened");
  EXPECT_EQ(shell.Settings(), settings);
}

// Why `path` does not open for the user nobody (outside every group), asked in a child that
// becomes that user.
std::string WhyNotForNobody(const std::string& path, const SerialPortFolders& folders) {
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    std::string why = "no other user";
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
      const int fd = OpenUnusedTerminal(path, TerminalUsers(folders), why);
      if (fd >= 0) why = "opened";
    }
    [[maybe_unused]] const ssize_t n = ::write(answer[1], why.data(), why.size());
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string why;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(answer[0], buffer, sizeof buffer)) > 0) why.append(buffer, static_cast<std::size_t>(n));
  ::close(answer[0]);
  ::waitpid(child, nullptr, 0);
  return why;
}

// A port the user may not open says which group opens it.
TEST_F(PortInUseTest, APortWithoutPermissionNamesTheGroupThatOpensIt) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to hand the port to a group and to become another user";
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
  PseudoTerminal line;
  ASSERT_EQ(::chown(line.Name().c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(::chmod(line.Name().c_str(), 0660), 0);
  EXPECT_EQ(WhyNotForNobody(line.Name(), Folders()),
            "Permission denied; der Gruppe dialout beitreten (sudo usermod -aG dialout $USER) und neu anmelden");
}

// A port that no group a user could join opens names no group: it says who may open it.
TEST_F(PortInUseTest, APortOnlyRootOpensSaysWhoMayOpenIt) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to hand the port to root and to become another user";
  PseudoTerminal line;
  ASSERT_EQ(::chown(line.Name().c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(line.Name().c_str(), 0600), 0);
  EXPECT_EQ(WhyNotForNobody(line.Name(), Folders()),
            "Permission denied; nur root darf sie öffnen (crw------- root root); das muss ein Administrator ändern, "
            "etwa mit einer udev-Regel");
}

}  // namespace
}  // namespace travon::test
