// However TravonMain ends while it is connected to a simulator (SIGTERM as at a logout, SIGKILL,
// exit() with the interfaces on), the same user's next program opens the simulator's terminal and
// connects, and the port list offers the simulator's link: nothing the program left behind holds
// the terminal. Run as a normal user, for whom an exclusive flag left on the terminal would count
// (root passes it): when the test runs as root, the programs run as nobody, with their files where
// nobody reaches them, wherever the build lies.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/control/control_model.h"
#include "tests/support/child_process.h"
#include "tests/support/other_user.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = 60s;  // only tells a hang from an answer

// The user the programs run as: nobody when the test runs as root, otherwise the test's own.
uid_t ProgramUser() { return ::getuid() == 0 ? 65534 : ::getuid(); }
gid_t ProgramGroup() { return ::getuid() == 0 ? 65534 : ::getgid(); }

class ProgramEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!folder_.Problem().empty()) GTEST_SKIP() << folder_.Problem();
    if (::getuid() == 0) as_ = folder_.Options();
    // The user's own runtime folder (mode 0700), where the simulator registers its link, and home.
    fs::create_directories(folder_ / "home/run");
    fs::permissions(folder_ / "home/run", fs::perms::owner_all);
    as_.environment.push_back("XDG_RUNTIME_DIR=" + folder_ / "home/run");
    as_.environment.push_back("HOME=" + folder_ / "home");
    model_.AddInterface(link_, {{"TDUN01", 0x20}});
    model_.Write();
    fs::copy(model_.Folder().Path(), folder_ / "model", fs::copy_options::recursive);
    ini_ = folder_ / ("model/" + fs::path(model_.IniPath()).filename().string());
    sim_ = folder_.Program(TRAVON_SIM_PATH);
    end_child_ = folder_.Program(TRAVON_CONTROL_END_CHILD);
    ASSERT_FALSE(sim_.empty() || end_child_.empty()) << "no copy of the programs in " << folder_.Path();
    if (as_.uid) ASSERT_TRUE(test::HandOver(folder_.Path(), *as_.uid, as_.gid));
    for (const std::string& program : {sim_, end_child_}) {
      test::ChildProcess probe(program, {"--help"}, as_);
      const std::optional<int> status = probe.WaitForEnd(kBound);
      if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) >= 126) {
        GTEST_SKIP() << program << " cannot be run by uid " << ProgramUser() << ": " << probe.Errors();
      }
    }
  }

  // Home, model and, where that user cannot reach the build, the programs lie where it can.
  test::OtherUserFolder folder_{ProgramUser(), ProgramGroup()};
  const std::string link_ = folder_ / "home/travon.bus";
  test::ControlModel model_;
  std::string ini_;
  std::string sim_;
  std::string end_child_;
  test::ChildOptions as_;
};

TEST_F(ProgramEndTest, NoEndOfTravonMainKeepsTheNextProgramOffTheSimulator) {
  struct Ending {
    const char* name;
    const char* mode;
    int signal;  // 0: the program ends by itself
    bool exits;  // with status 0; otherwise by the signal
  };
  const Ending endings[] = {
      {"SIGTERM, as at a logout", "hold", SIGTERM, true},
      {"SIGKILL", "hold", SIGKILL, false},
      {"exit() while connected", "exit", 0, true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    test::ChildProcess sim(sim_, {"--link", link_, "--card", "Dun01:0x20"}, as_);
    ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link_, kBound)) << sim.Output() << sim.Errors();
    {
      test::ChildOptions options = as_;
      if (ending.signal == 0) {
        // exit() leaves every object as it is: a leak check at that end (in a build with the
        // address sanitizer) has nothing to tell.
        const char* checks = std::getenv("ASAN_OPTIONS");
        options.environment.push_back("ASAN_OPTIONS=" + std::string(checks != nullptr ? checks : "") + ":detect_leaks=0");
      }
      test::ChildProcess first(end_child_, {ending.mode, ini_}, options);
      ASSERT_TRUE(first.WaitForOutput("connected\n", kBound)) << first.Errors();
      if (ending.signal != 0) first.Signal(ending.signal);
      const std::optional<int> status = first.WaitForEnd(kBound);
      ASSERT_TRUE(status.has_value()) << "did not end";
      if (ending.exits) {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << ": " << first.Errors();
      } else {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == ending.signal) << "status " << *status;
      }
    }
    test::ChildProcess next(end_child_, {"next", ini_}, as_);
    EXPECT_TRUE(next.WaitForOutput("connected\n", kBound)) << next.Errors();
    const std::optional<int> status = next.WaitForEnd(kBound);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << next.Errors();
    EXPECT_NE(next.Output().find("offered " + link_ + "\n"), std::string::npos) << next.Output();
    // Ended, not killed: a killed simulator's link would lead to whatever terminal gets its number
    // next, and the next simulator would rightly refuse to take it over.
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.WaitForEnd(kBound).has_value());
  }
}

}  // namespace
}  // namespace travon
