// The program TravonSim: it serves the demo model's cards on its linked pseudo-terminal to a
// real interface, takes typed commands that the interface's polling then reads, reports what
// the interface changed, and removes its link when it ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bus/com_port.h"
#include "bus/device_number.h"
#include "bus/dun01.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "bus/simulator_links.h"
#include "bus/terminal_users.h"
#include "core/main_thread.h"
#include "core/runtime_folder.h"
#include "tests/support/card_simulator.h"
#include "tests/support/child_process.h"
#include "tests/support/error_log.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_user.h"
#include "tests/simulator/sim_process.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TravonSimTest, ServesTheDemoCardsAndTypedDetectorsReachARealInterface) {
  test::ErrorLog errors;
  test::TempFolder folder;
  const std::string link = folder / "run/bus";  // the folder is made by the simulator
  SimProcess sim({"--link", link, "--model", kDemoIni});
  ASSERT_TRUE(sim.WaitForOutput("Type help")) << sim.Output();
  EXPECT_NE(sim.Output().find("TIFCPorts $01, TVex02 $30, TDun01 $20 on " + link), std::string::npos) << sim.Output();
  ASSERT_TRUE(fs::is_symlink(link));

  // The control program's road: the model's interface list on the linked port, cards active.
  TModulsList list;
  ASSERT_TRUE(list.LoadFromFile(DemoIniWithPort(folder, link)));
  TRS485IFC* ifc = list.GetInterface(0);
  ASSERT_NE(ifc, nullptr);
  for (int i = 0; i < ifc->Count(); ++i) ifc->Items(i)->SetActive(true);
  ifc->SetActive(true);
  ASSERT_TRUE(ifc->GetActive());
  auto ask = [&](const std::string& command) {
    std::string answer;
    ifc->TextCommand(command, answer);
    return answer;
  };

  EXPECT_EQ(ask("?GBM(0,$20,2)"), "0");
  ASSERT_NO_FATAL_FAILURE(sim.Type("gbm 2 on"));
  EXPECT_TRUE(WaitFor([&] { return ask("?GBM(0,$20,2)") == "1"; }));
  ASSERT_NO_FATAL_FAILURE(sim.Type("ls 1 on"));
  EXPECT_TRUE(WaitFor([&] { return ask("?Sensor(0,$20,1)") == "1"; }));
  EXPECT_EQ(ask("?Sensor(0,$20,2)"), "0");
  ASSERT_NO_FATAL_FAILURE(sim.Type("gbm 2 off"));
  EXPECT_TRUE(WaitFor([&] { return ask("?GBM(0,$20,2)") == "0"; }));

  // What the programs do on the cards is reported on the simulator's terminal.
  ask("!Fahrstufe(0,$20,1,12)");
  ask("!Triggern(0,$30,3)");
  ask("!Toggeln(0,$01,0)");
  EXPECT_TRUE(sim.WaitForOutput("TDun01 $20: throttle 1 forward 12\n")) << sim.Output();
  EXPECT_TRUE(sim.WaitForOutput("TVex02 $30: output 3 pulsed\n")) << sim.Output();
  EXPECT_TRUE(sim.WaitForOutput("TIFCPorts $01: output 0 on\n")) << sim.Output();

  ifc->SetActive(false);
  ASSERT_NO_FATAL_FAILURE(sim.Type("quit"));
  EXPECT_EQ(sim.WaitForExit(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  for (const std::string& text : errors.Texts()) ADD_FAILURE() << "unexpected report: " << text;
}

TEST(TravonSimTest, WithoutATerminalItServesUntilStoppedAndReplacesAStaleLink) {
  test::TempFolder folder;
  const std::string link = folder / "bus";
  fs::create_symlink("/dev/null-gone", link);
  SimProcess sim({"--link", link, "--card", "Dun01:0x20"});
  ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link)) << sim.Output();
  EXPECT_NE(fs::read_symlink(link).string(), "/dev/null-gone");
  sim.CloseInput();  // end of input that is no terminal: it goes on serving
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(fs::is_symlink(link));
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.WaitForExit(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(TravonSimTest, RefusesBadArgumentsAndLeavesOtherFilesAlone) {
  test::TempFolder folder;
  folder.Write("plain", "keep");
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int status;
  };
  const Case cases[] = {
      {{"--model", kDemoIni}, "--link PATH is missing", 2},
      {{"--link", folder / "bus", "--card", "Foo:1"}, "not a card", 2},
      {{"--link", folder / "bus", "--interface", "x"}, "not an interface number: x", 2},
      {{"--link", folder / "bus", "--model", folder / "missing.INI"}, "model not found", 1},
      {{"--link", folder / "bus", "--model", kDemoIni, "--interface", "1"}, "the model has no interface 1", 1},
      {{"--link", folder / "plain", "--card", "Dun01:1"}, "exists and is not a link", 1},
  };
  for (const Case& c : cases) {
    SimProcess sim(c.args);
    EXPECT_EQ(sim.WaitForExit(), c.status) << c.message;
    EXPECT_TRUE(sim.WaitForOutput(c.message)) << sim.Output();
  }
  EXPECT_EQ(folder.Read("plain"), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "bus")));
}

// However it was started, a running simulator is offered in the port lists, and only while it runs:
// not after it stopped, nor after it was killed, when its link still leads to a pseudo-terminal
// number that the next terminal opened on the machine gets.
TEST(TravonSimTest, ItsLinkIsOfferedWhileItRunsAndNotAfterItEnds) {
  test::TempFolder folder;
  const std::string link = folder / "anywhere/bus";
  SerialPortFolders ports{folder / "sys", folder / "dev", {}};
  for (const bool killed : {false, true}) {
    SimProcess sim({"--link", link, "--card", "Dun01:0x20"});
    ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link)) << sim.Output();
    ports.Runtime = {sim.RuntimeFolder()};
    struct stat st {};
    ASSERT_EQ(::lstat(sim.RuntimeFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "the simulator makes the runtime folder for its user alone";
    std::vector<std::string> offered;
    EXPECT_EQ(EnumSerialPorts(&offered, ports), 1);
    EXPECT_EQ(offered, std::vector<std::string>{link});

    if (killed) {
      sim.Kill();
      ASSERT_TRUE(fs::is_symlink(link)) << "a killed simulator leaves its link";
      test::CardSimulator next_terminal;  // most likely the number the simulator had
      offered.clear();
      EXPECT_EQ(EnumSerialPorts(&offered, ports), 0) << (offered.empty() ? "" : offered.front());
    } else {
      sim.Signal(SIGTERM);
      EXPECT_EQ(sim.WaitForExit(), 0);
      offered.clear();
      EXPECT_EQ(EnumSerialPorts(&offered, ports), 0);
      EXPECT_TRUE(fs::is_empty(sim.RuntimeFolder())) << "its entry went with it";
    }
  }
}

// A second simulator started with the link of a running one refuses, and the link stays the first
// one's; once that one has been killed, its link may be taken over.
TEST(TravonSimTest, TheLinkOfARunningSimulatorIsNotTakenOver) {
  test::TempFolder folder;
  const std::string link = folder / "TravonMain.bus";
  SerialPortFolders ports{folder / "sys", folder / "dev", {}};
  SimProcess first({"--link", link, "--card", "Dun01:0x20"});
  ASSERT_TRUE(first.WaitForOutput("TDun01 $20 on " + link)) << first.Output();
  ports.Runtime = {first.RuntimeFolder()};
  const fs::path terminal = fs::read_symlink(link);
  {
    SimProcess second({"--link", link, "--card", "Vex02:0x30"});
    EXPECT_EQ(second.WaitForExit(), 1);
    EXPECT_TRUE(second.WaitForOutput("TravonSim: " + link + " is the link of the simulator that runs as pid " +
                                     std::to_string(first.Pid()) + "; start this one with another --link"))
        << second.Output();
  }
  EXPECT_EQ(fs::read_symlink(link), terminal);
  std::vector<std::string> offered;
  EnumSerialPorts(&offered, ports);
  EXPECT_EQ(offered, std::vector<std::string>{link});
  EXPECT_TRUE(SerialPortOpens(link, TerminalUsers(ports))) << "a simulator's own terminal is no terminal in use";

  // A program connected to the simulator keeps the terminal's number taken after the kill, so
  // that no other program's new terminal gets it and the link leads to nothing.
  const int connected = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(connected, 0);
  first.Kill();
  EXPECT_FALSE(fs::exists(link));
  SimProcess third({"--link", link, "--card", "Vex02:0x30"});
  ASSERT_TRUE(third.WaitForOutput("TVex02 $30 on " + link)) << third.Output();
  ::close(connected);
  offered.clear();
  EnumSerialPorts(&offered, ports);
  EXPECT_EQ(offered, std::vector<std::string>{link});
}

// One user reaches the machine from shells that see different runtime folders (XDG_RUNTIME_DIR set
// in one, unset or another in the other). A simulator started on the link of one that runs in
// another runtime folder is refused, whichever starts first; the first one's link and registration
// stay. Where the second one looks in the folder the first registered in (the login session's and
// the shared one are looked in from every shell), it names the simulator whose link it is;
// otherwise it names the terminal and the simulator that serves it. Once the first has been
// killed its link leads to nothing and is taken over.
TEST(TravonSimTest, AServedLinkIsNotTakenOverFromAnotherRuntimeFolder) {
  test::TempFolder folder, base1, base2;
  const std::string session = RuntimeFolderBases().Session;  // the desktop terminal's XDG_RUNTIME_DIR
  struct Case {
    const char* name;
    std::optional<std::string> first, second;  // the base of each one's runtime folder; none: unset
    bool registration_seen;                     // the second one looks where the first registered
  };
  const Case cases[] = {
      {"two runtime folders", base1.Path(), base2.Path(), false},
      {"the other way round", base2.Path(), base1.Path(), false},
      {"the first with XDG_RUNTIME_DIR, the second without", base1.Path(), std::nullopt, false},
      {"the first without XDG_RUNTIME_DIR, the second with", std::nullopt, base1.Path(), true},
      {"the first in the login session's folder, the second without XDG_RUNTIME_DIR", session, std::nullopt, true},
  };
  const auto start = [](const std::optional<std::string>& base, const std::vector<std::string>& args) {
    return base ? std::make_unique<SimProcess>(args, *base)
                : std::make_unique<SimProcess>(args, SimProcess::NoRuntimeDir{});
  };
  const auto registered = [](const SimProcess& sim) {
    std::vector<std::string> entries;
    for (const RunningSimulator& s : RunningSimulators(sim.RuntimeFolder())) {
      entries.push_back(s.Link + " " + DeviceNumberText(s.Device) + " " + std::to_string(s.Pid));
    }
    return entries;
  };
  const std::string link = folder / "sim.bus";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<SimProcess> first = start(c.first, {"--link", link, "--card", "Dun01:0x20"});
    ASSERT_TRUE(first->WaitForOutput("TDun01 $20 on " + link)) << first->Output();
    const fs::path terminal = fs::read_symlink(link);
    const std::vector<std::string> entries = registered(*first);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].substr(entries[0].rfind(' ') + 1), std::to_string(first->Pid()));
    {
      const std::unique_ptr<SimProcess> second = start(c.second, {"--link", link, "--card", "Vex02:0x30"});
      EXPECT_EQ(second->WaitForExit(), 1);
      const std::string by_registration = "TravonSim: " + link + " is the link of the simulator that runs as pid " +
                                          std::to_string(first->Pid()) + "; start this one with another --link\n";
      const std::string by_terminal = "TravonSim: " + link + " leads to " + terminal.string() +
                                      ", a terminal that TravonSim (pid " + std::to_string(first->Pid()) +
                                      ") serves; start this one with another --link\n";
      EXPECT_EQ(second->WaitForOneOf({by_registration, by_terminal}),
                c.registration_seen ? by_registration : by_terminal)
          << second->Output();
      EXPECT_TRUE(registered(*second).empty()) << "the refused one registered nothing";
    }
    EXPECT_EQ(fs::read_symlink(link), terminal) << "the first one's link stays";
    EXPECT_EQ(registered(*first), entries) << "and so does its registration";
    std::vector<std::string> offered;
    EnumSerialPorts(&offered, SerialPortFolders{folder / "sys", folder / "dev", {first->RuntimeFolder()}});
    EXPECT_EQ(offered, std::vector<std::string>{link});

    // A program connected to the first keeps its terminal's number taken after the kill, so that
    // no other program's new terminal gets it: the link then leads to nothing.
    const int connected = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(connected, 0);
    first->Kill();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(link));
    const std::unique_ptr<SimProcess> next = start(c.second, {"--link", link, "--card", "Vex02:0x30"});
    const bool took = next->WaitForOutput("TVex02 $30 on " + link);
    ::close(connected);
    ASSERT_TRUE(took) << next->Output();
    EXPECT_NE(fs::read_symlink(link), terminal);
    EXPECT_EQ(registered(*next).size(), 1u);
    next->Signal(SIGTERM);
    EXPECT_EQ(next->WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "it took the link and removed it at its end";
  }
}

// What a program in a shell that sees another runtime folder than the simulator's finds: the port
// list offers the simulator's link, and the link opens, through the open of the bus (TComPort) and
// the plain one; no refusal names the simulator. A shell on the simulator's terminal still makes it
// a terminal in use.
void ExpectServedToAnotherFolder(const SimProcess& sim, const std::string& link, const RuntimeFolderBases& program) {
  test::TempFolder machine;
  const SerialPortFolders ports{machine / "sys", machine / "dev", UserRuntimeFolders(program)};
  std::vector<std::string> offered;
  EXPECT_EQ(EnumSerialPorts(&offered, ports), 1);
  EXPECT_EQ(offered, std::vector<std::string>{link}) << "the program looks in "
                                                      << ::testing::PrintToString(ports.Runtime);
  {
    TComPort port;
    port.Port = link;
    port.Folders = ports;
    try {
      port.Open();
    } catch (const EComError& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(port.IsOpen());
  }
  std::string why;
  const int fd = OpenUnusedTerminal(link, TerminalUsers(ports), why);
  EXPECT_GE(fd, 0) << why;
  if (fd >= 0) ::close(fd);

  const test::TerminalUser shell(fs::canonical(link), test::TerminalUser::ControllingTerminal);
  EXPECT_EQ(OpenUnusedTerminal(link, TerminalUsers(ports), why), -1);
  EXPECT_EQ(why, link + " (" + fs::canonical(link).string() + ") is in use by sleep (pid " +
                     std::to_string(shell.Pid()) + ")")
      << "a shell on the simulator's terminal uses it; " << sim.Output();
}

// A simulator started in a desktop terminal (XDG_RUNTIME_DIR, the login session's folder) serves a
// program in a shell without XDG_RUNTIME_DIR (`su -`), which looks in the login session's folder.
TEST(TravonSimTest, ASimulatorWithXdgRuntimeDirServesAProgramWithout) {
  test::TempFolder folder, session;
  const std::string link = folder / "travon.bus";
  SimProcess sim({"--link", link, "--card", "Dun01:0x20"}, session.Path());
  ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link)) << sim.Output();
  RuntimeFolderBases program;  // no XDG_RUNTIME_DIR; /tmp stands in by a folder of the test's
  program.Xdg.clear();
  program.Session = session.Path();
  program.Shared = folder / "tmp";
  ExpectServedToAnotherFolder(sim, link, program);
}

// A simulator started in a shell without XDG_RUNTIME_DIR serves a program in a desktop terminal.
TEST(TravonSimTest, ASimulatorWithoutXdgRuntimeDirServesAProgramWithIt) {
  test::TempFolder folder, desktop;
  const std::string link = folder / "travon.bus";
  SimProcess sim({"--link", link, "--card", "Dun01:0x20"}, SimProcess::NoRuntimeDir{});
  ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link)) << sim.Output();
  RuntimeFolderBases program;
  program.Xdg = desktop.Path();
  program.Session = folder / "no-session";
  program.Shared = RuntimeFolderBases().Shared;  // the simulator's
  ExpectServedToAnotherFolder(sim, link, program);
}

// Another user's simulator is another program: a program run as root neither offers nor opens the
// terminal it serves, though it sees that process hold its other side.
TEST(TravonSimTest, AnotherUsersSimulatorIsAProgramThatUsesItsTerminal) {
  if (::getuid() != 0) GTEST_SKIP() << "running a simulator as another user needs root";
  const test::OtherUserFolder folder(4242, 4242);
  if (!folder.Problem().empty()) GTEST_SKIP() << folder.Problem();
  const std::string link = folder / "theirs.bus";
  test::ChildOptions theirs = folder.Options();
  theirs.environment.push_back("XDG_RUNTIME_DIR=" + folder.Path());
  test::ChildProcess sim(folder.Program(TRAVON_SIM_PATH), {"--link", link, "--card", "Dun01:0x20"}, theirs);
  ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link, 10s)) << sim.Output() << sim.Errors();
  const SerialPortFolders ports{folder / "sys", folder / "dev", {folder / "travon-4242"}};
  std::string why;
  EXPECT_EQ(OpenUnusedTerminal(link, TerminalUsers(ports), why), -1);
  EXPECT_NE(why.find(" is in use by TravonSim (pid "), std::string::npos) << why;
}

// Two simulators that start at the same moment from different runtime folders with one link take
// turns: each checks and makes the link holding its folder's lock. While the test holds that lock,
// a simulator waits and says so; meanwhile the link is made (as by another simulator holding the
// lock), so once it may go on it finds the link served and refuses. Started all at once, only one
// simulator takes the link.
TEST(TravonSimTest, SimulatorsThatStartAtOnceWithOneLinkTakeTurns) {
  test::TempFolder folder, base1, base2, base3, base4;
  const std::string link = folder / "sim.bus";
  {
    test::PseudoTerminal served;
    std::string program;
    std::getline(std::ifstream("/proc/self/comm"), program);
    struct FolderLock {
      int fd;
      ~FolderLock() { ::close(fd); }
    } held{::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_GE(held.fd, 0);
    ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);
    SimProcess sim({"--link", link, "--card", "Dun01:0x20"}, base1.Path());
    ASSERT_TRUE(sim.WaitForOutput("TravonSim: waiting for " + folder.Path() +
                                  ", which another program holds locked (a simulator that takes its link there)\n"))
        << "it went on while its link's folder was locked: " << sim.Output();
    fs::create_symlink(served.Name(), link);
    ASSERT_EQ(::flock(held.fd, LOCK_UN), 0);
    EXPECT_EQ(sim.WaitForExit(), 1);
    EXPECT_TRUE(sim.WaitForOutput("TravonSim: " + link + " leads to " + served.Name() + ", a terminal that " + program +
                                  " (pid " + std::to_string(::getpid()) + ") serves; "))
        << sim.Output();
    EXPECT_EQ(fs::read_symlink(link), served.Name());
    fs::remove(link);
  }
  // Where it looks at the link and where it makes it, the simulator holds its folder's lock (the
  // probe loaded into it says so on its output).
  {
    SimProcess sim({"--link", link, "--card", "Dun01:0x20"}, base1.Path(),
                   {"LD_PRELOAD=" TRAVON_LINK_PROBE_PATH, "TRAVON_LINK_PROBE=" + link});
    ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link)) << sim.Output();
    const std::string said = sim.Output();
    EXPECT_NE(said.find("link probe: looked at " + link + " while its folder was locked\n"), std::string::npos) << said;
    EXPECT_NE(said.find("link probe: linked " + link + ".new while its folder was locked\n"), std::string::npos) << said;
    EXPECT_EQ(said.find(" while its folder was not"), std::string::npos) << said;
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.WaitForExit(), 0);
  }
  std::vector<std::unique_ptr<SimProcess>> sims;
  for (const test::TempFolder* base : {&base1, &base2, &base3, &base4}) {
    sims.push_back(std::make_unique<SimProcess>(std::vector<std::string>{"--link", link, "--card", "Dun01:0x20"},
                                                base->Path()));
  }
  int serving = 0;
  for (const std::unique_ptr<SimProcess>& sim : sims) {
    const std::string serves = "TDun01 $20 on " + link;
    const std::string outcome = sim->WaitForOneOf({serves, " serves; start this one with another --link\n"});
    ASSERT_FALSE(outcome.empty()) << sim->Output();
    if (outcome != serves) continue;
    ++serving;
    const std::string terminal = sim->Output().substr(sim->Output().find(" (/dev/") + 2);
    EXPECT_EQ(fs::read_symlink(link).string(), terminal.substr(0, terminal.find(')')));
  }
  EXPECT_EQ(serving, 1);
}

// Nor is a link replaced that leads to something else that exists: a terminal another program
// serves (a simulator that left the link was killed, and its terminal's number went to that
// program), or any other file. The refusal says how to go on.
TEST(TravonSimTest, ALinkToAnotherProgramsTerminalOrToAFileStays) {
  test::TempFolder folder;
  test::PseudoTerminal served;  // this test program serves it
  std::string program;
  std::getline(std::ifstream("/proc/self/comm"), program);
  folder.Write("file", "keep");
  const std::string link = folder / "sim.bus";
  const std::string go_on = "start this one with another --link, or remove " + link +
                            " if a simulator that has ended left it there\n";
  const std::pair<std::string, std::string> cases[] = {
      {served.Name(), link + " leads to " + served.Name() + ", a terminal that " + program + " (pid " +
                          std::to_string(::getpid()) + ") serves; " + go_on},
      {"/dev/null", link + " leads to /dev/null, which exists; " + go_on},
      {folder / "file", link + " leads to " + folder / "file" + ", which exists; " + go_on},
  };
  for (const auto& [target, refusal] : cases) {
    SCOPED_TRACE(target);
    fs::remove(link);
    fs::create_symlink(target, link);
    SimProcess sim({"--link", link, "--card", "Dun01:0x20"});
    EXPECT_EQ(sim.WaitForExit(), 1);
    EXPECT_TRUE(sim.WaitForOutput("TravonSim: " + refusal)) << sim.Output();
    EXPECT_EQ(fs::read_symlink(link), target);
  }
  EXPECT_EQ(folder.Read("file"), "keep");
}

// A simulator that cannot see who serves the terminal (another user's program) still refuses it.
TEST(TravonSimTest, ATerminalServedOutOfSightStaysServed) {
  if (::getuid() != 0) {
    GTEST_SKIP() << "needs root: the simulator runs as nobody, who cannot see this test's descriptors";
  }
  const uid_t nobody = 65534;
  const test::OtherUserFolder folder(nobody, nobody);
  if (!folder.Problem().empty()) GTEST_SKIP() << folder.Problem();
  test::PseudoTerminal served;
  fs::create_directory(folder / "run");
  ASSERT_EQ(::chown((folder / "run").c_str(), nobody, nobody), 0);
  fs::permissions(folder / "run", fs::perms::owner_all);
  const std::string link = folder / "sim.bus";
  fs::create_symlink(served.Name(), link);
  test::ChildOptions as_nobody = folder.Options();
  as_nobody.environment.push_back("XDG_RUNTIME_DIR=" + folder / "run");
  const std::string program = folder.Program(TRAVON_SIM_PATH);
  test::ChildProcess sim(program, {"--link", link, "--card", "Dun01:0x20"}, as_nobody);
  const std::optional<int> status = sim.WaitForEnd(10s);
  ASSERT_TRUE(status.has_value());
  if (WIFEXITED(*status) && WEXITSTATUS(*status) >= 126) {
    GTEST_SKIP() << program << " cannot be run by nobody: " << sim.Errors();
  }
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_EQ(sim.Errors(), "TravonSim: " + link + " leads to " + served.Name() +
                              ", a terminal that is still served; start this one with another --link, or remove " +
                              link + " if a simulator that has ended left it there\n");
  EXPECT_EQ(fs::read_symlink(link), served.Name());
}

// The usage is asked for on standard output and succeeds; after a wrong command line it goes to
// the error output with a failure status.
TEST(TravonSimTest, HelpPrintsTheUsageAndSucceeds) {
  struct Case {
    std::vector<std::string> args;
    bool asked;
  };
  for (const Case& c : {Case{{"--help"}, true}, Case{{"-h"}, true}, Case{{"--lnk", "x"}, false}}) {
    SCOPED_TRACE(c.args.front());
    test::ChildProcess sim(TRAVON_SIM_PATH, c.args);
    const std::optional<int> status = sim.WaitForEnd(10s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), c.asked ? 0 : 2);
    const std::string usage_out = c.asked ? sim.Output() : sim.Errors();
    const std::string other = c.asked ? sim.Errors() : sim.Output();
    EXPECT_EQ(usage_out.rfind(c.asked ? "usage: TravonSim" : "TravonSim: unknown option --lnk\nusage: TravonSim", 0), 0u)
        << usage_out;
    EXPECT_EQ(other, "");
  }
}

TEST(TravonSimTest, ARuntimeFolderOthersCanWriteIsNotUsed) {
  test::TempFolder folder, base;
  const std::string runtime = base / ("travon-" + std::to_string(::getuid()));
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::all);
  const std::string link = folder / "bus";
  SimProcess sim({"--link", link, "--card", "Dun01:0x20"}, base.Path());
  ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link)) << sim.Output();
  EXPECT_NE(sim.Output().find("TravonSim: the port lists will not offer " + link + ": " + runtime +
                              " cannot be used: other users can write to it (mode 777); remove it, or set "
                              "XDG_RUNTIME_DIR to a folder of your own, or unset it\n"),
            std::string::npos)
      << sim.Output();
  EXPECT_TRUE(fs::is_empty(runtime));
  EXPECT_TRUE(fs::is_symlink(link)) << "it serves all the same";
  EXPECT_TRUE(RunningSimulatorLinks({runtime}).empty());
  // Unregistered, it still serves its own terminal: a program that names the link opens it.
  std::string why;
  const int fd = OpenUnusedTerminal(link, TerminalUsers(), why);
  EXPECT_GE(fd, 0) << why;
  if (fd >= 0) ::close(fd);
}

}  // namespace
}  // namespace travon
