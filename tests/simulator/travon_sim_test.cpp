// The program TravonSim: it serves the demo model's cards on its linked pseudo-terminal to a
// real interface, takes typed commands that the interface's polling then reads, reports what
// the interface changed, and removes its link when it ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "bus/dun01.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "core/main_thread.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// TravonSim as a child process with its input and output on pipes.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      std::vector<char*> argv{const_cast<char*>(TRAVON_SIM_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(TRAVON_SIM_PATH, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
  }
  ~SimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) ::close(input_);
    ::close(output_);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  void Type(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    ::close(input_);
    input_ = -1;
  }
  // Reads the output until it holds `text`, running the main thread's jobs meanwhile.
  bool WaitForOutput(const std::string& text) {
    return WaitRunningJobs(
        [&] {
          char buffer[1024];
          ssize_t n;
          while ((n = ::read(output_, buffer, sizeof buffer)) > 0) output_text_.append(buffer, static_cast<size_t>(n));
          return output_text_.find(text) != std::string::npos;
        },
        std::chrono::steady_clock::now() + 10s);
  }
  // Waits for the end of the process; its exit status, or -1 when it did not end in time.
  int WaitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  const std::string& Output() const { return output_text_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string output_text_;
};

const std::string kDemoIni = std::string(TRAVON_SOURCE_DIR) + "/models/Demo/Demo.INI";

// A copy of the demo model's INI whose interface port is `port`.
std::string DemoIniWithPort(const test::TempFolder& folder, const std::string& port) {
  std::string text;
  {
    std::ifstream in(kDemoIni, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t at = text.find("Com=");
  const std::size_t end = text.find('\r', at);
  if (at == std::string::npos || end == std::string::npos) throw std::runtime_error("no Com line");
  text.replace(at, end - at, "Com=" + port);
  folder.Write("Demo.INI", text);
  return folder / "Demo.INI";
}

bool WaitFor(const std::function<bool()>& condition) {
  return WaitRunningJobs(condition, std::chrono::steady_clock::now() + 10s);
}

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
  sim.Type("gbm 2 on");
  EXPECT_TRUE(WaitFor([&] { return ask("?GBM(0,$20,2)") == "1"; }));
  sim.Type("ls 1 on");
  EXPECT_TRUE(WaitFor([&] { return ask("?Sensor(0,$20,1)") == "1"; }));
  EXPECT_EQ(ask("?Sensor(0,$20,2)"), "0");
  sim.Type("gbm 2 off");
  EXPECT_TRUE(WaitFor([&] { return ask("?GBM(0,$20,2)") == "0"; }));

  // What the programs do on the cards is reported on the simulator's terminal.
  ask("!Fahrstufe(0,$20,1,12)");
  ask("!Triggern(0,$30,3)");
  ask("!Toggeln(0,$01,0)");
  EXPECT_TRUE(sim.WaitForOutput("TDun01 $20: throttle 1 forward 12\n")) << sim.Output();
  EXPECT_TRUE(sim.WaitForOutput("TVex02 $30: output 3 pulsed\n")) << sim.Output();
  EXPECT_TRUE(sim.WaitForOutput("TIFCPorts $01: output 0 on\n")) << sim.Output();

  ifc->SetActive(false);
  sim.Type("quit");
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

}  // namespace
}  // namespace travon
