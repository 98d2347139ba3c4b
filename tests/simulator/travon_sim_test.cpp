// The program TravonSim: it serves the demo model's cards on its linked pseudo-terminal to a
// real interface, takes typed commands that the interface's polling then reads, reports what
// the interface changed, and removes its link when it ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "bus/com_port.h"
#include "bus/dun01.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "bus/terminal_users.h"
#include "core/main_thread.h"
#include "tests/support/card_simulator.h"
#include "tests/support/child_process.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"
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
  SerialPortFolders ports{folder / "sys", folder / "dev", ""};
  for (const bool killed : {false, true}) {
    SimProcess sim({"--link", link, "--card", "Dun01:0x20"});
    ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link)) << sim.Output();
    ports.Runtime = sim.RuntimeFolder();
    struct stat st {};
    ASSERT_EQ(::lstat(ports.Runtime.c_str(), &st), 0);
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
      EXPECT_TRUE(fs::is_empty(ports.Runtime)) << "its entry went with it";
    }
  }
}

// A second simulator started with the link of a running one refuses, and the link stays the first
// one's; once that one has been killed, its link may be taken over.
TEST(TravonSimTest, TheLinkOfARunningSimulatorIsNotTakenOver) {
  test::TempFolder folder;
  const std::string link = folder / "TravonMain.bus";
  SerialPortFolders ports{folder / "sys", folder / "dev", ""};
  SimProcess first({"--link", link, "--card", "Dun01:0x20"});
  ASSERT_TRUE(first.WaitForOutput("TDun01 $20 on " + link)) << first.Output();
  ports.Runtime = first.RuntimeFolder();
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

  first.Kill();
  SimProcess third({"--link", link, "--card", "Vex02:0x30"});
  ASSERT_TRUE(third.WaitForOutput("TVex02 $30 on " + link)) << third.Output();
  offered.clear();
  EnumSerialPorts(&offered, ports);
  EXPECT_EQ(offered, std::vector<std::string>{link});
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
  EXPECT_NE(sim.Output().find("TravonSim: the programs will neither offer nor open " + link + ": " + runtime +
                              " can be written by other users"),
            std::string::npos)
      << sim.Output();
  EXPECT_TRUE(fs::is_empty(runtime));
  EXPECT_TRUE(fs::is_symlink(link)) << "it serves all the same";
  // Unregistered, it is a program that holds a terminal open.
  std::string why;
  EXPECT_EQ(OpenUnusedTerminal(link, TerminalUsers(), why), -1);
  EXPECT_NE(why.find(" is in use by TravonSim (pid " + std::to_string(sim.Pid()) + ")"), std::string::npos) << why;
}

}  // namespace
}  // namespace travon
