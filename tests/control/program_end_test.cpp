// However TravonMain ends while it is connected to a simulator (SIGTERM as at a logout, SIGKILL,
// exit() with the interfaces on), the same user's next program opens the simulator's terminal and
// connects, and the port list offers the simulator's link: nothing the program left behind holds
// the terminal. Run as a normal user, for whom an exclusive flag left on the terminal would count
// (root passes it): when the test runs as root, the programs run as nobody.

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
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = 60s;  // only tells a hang from an answer

class ProgramEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::getuid() == 0) {
      as_.uid = 65534;
      as_.gid = 65534;
    }
    // The user's own runtime folder (mode 0700), where the simulator registers its link, and home.
    fs::create_directory(home_.Path() + "/run");
    fs::permissions(home_.Path() + "/run", fs::perms::owner_all);
    as_.environment = {"XDG_RUNTIME_DIR=" + home_.Path() + "/run", "HOME=" + home_.Path()};
    model_.AddInterface(link_, {{"TDUN01", 0x20}});
    model_.Write();
    if (as_.uid) {
      ASSERT_TRUE(test::HandOver(home_.Path(), *as_.uid, as_.gid));
      ASSERT_TRUE(test::HandOver(model_.Folder().Path(), *as_.uid, as_.gid));
    }
    if (as_.uid) {
      // Its home lies in the folder for temporary files, which must be open to that user too.
      test::ChildProcess reach("/usr/bin/test", {"-w", home_.Path()}, as_);
      const std::optional<int> status = reach.WaitForEnd(kBound);
      if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        GTEST_SKIP() << home_.Path() << " cannot be used by uid " << *as_.uid
                     << ": TMPDIR must lie in folders open to that user";
      }
    }
    for (const std::string program : {TRAVON_SIM_PATH, TRAVON_CONTROL_END_CHILD}) {
      test::ChildProcess probe(program, {"--help"}, as_);
      const std::optional<int> status = probe.WaitForEnd(kBound);
      if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) >= 126) {
        GTEST_SKIP() << program << " cannot be run by uid " << (as_.uid ? *as_.uid : ::getuid())
                     << " (its folders must be open to that user): " << probe.Errors();
      }
    }
  }

  test::TempFolder home_;
  const std::string link_ = home_ / "travon.bus";
  test::ControlModel model_;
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
    test::ChildProcess sim(TRAVON_SIM_PATH, {"--link", link_, "--card", "Dun01:0x20"}, as_);
    ASSERT_TRUE(sim.WaitForOutput("TDun01 $20 on " + link_, kBound)) << sim.Output() << sim.Errors();
    {
      test::ChildOptions options = as_;
      if (ending.signal == 0) {
        // exit() leaves every object as it is: a leak check at that end (in a build with the
        // address sanitizer) has nothing to tell.
        const char* checks = std::getenv("ASAN_OPTIONS");
        options.environment.push_back("ASAN_OPTIONS=" + std::string(checks != nullptr ? checks : "") + ":detect_leaks=0");
      }
      test::ChildProcess first(TRAVON_CONTROL_END_CHILD, {ending.mode, model_.IniPath()}, options);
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
    test::ChildProcess next(TRAVON_CONTROL_END_CHILD, {"next", model_.IniPath()}, as_);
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
