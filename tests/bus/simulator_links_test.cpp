// The register of running card simulators in the runtime folder: a simulator's link is listed
// while it runs, never once it has ended, and never from a folder that is not the user's own.
#include "bus/simulator_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/card_simulator.h"
#include "tests/support/temp_folder.h"

namespace travon::test {
namespace {

namespace fs = std::filesystem;

class SimulatorLinksTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(runtime); fs::permissions(runtime, fs::perms::owner_all); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(runtime)) names.push_back(entry.path().filename().string());
    return names;
  }

  TempFolder root;
  std::string runtime = root / "run";
  std::string link = root / "sim.bus";
  CardSimulator sim;
};

TEST_F(SimulatorLinksTest, ALinkIsListedWhileItsRegistrationLives) {
  sim.LinkAt(link);
  {
    SimulatorRegistration registration(runtime, link);
    EXPECT_EQ(RunningSimulatorLinks(runtime), std::vector<std::string>{link});
    EXPECT_EQ(Entries().size(), 1u);
  }
  EXPECT_TRUE(RunningSimulatorLinks(runtime).empty());
  EXPECT_TRUE(Entries().empty()) << "the entry goes with the simulator";

  // A link named relative to the simulator's working folder is registered by its whole path.
  const fs::path before = fs::current_path();
  fs::current_path(root.Path());
  SimulatorRegistration relative(runtime, "sim.bus");
  fs::current_path(before);
  EXPECT_EQ(RunningSimulatorLinks(runtime), std::vector<std::string>{link});
}

// A simulator that was killed leaves its entry behind, and its link may by now lead to another
// program's pseudo-terminal: the entry's lock went with the process, so it is not listed.
TEST_F(SimulatorLinksTest, TheEntryOfAnEndedSimulatorIsNeitherListedNorKept) {
  sim.LinkAt(link);
  std::ofstream(runtime + "/ended.sim") << link;
  EXPECT_TRUE(RunningSimulatorLinks(runtime).empty());
  {
    SimulatorRegistration registration(runtime, link);
    EXPECT_EQ(RunningSimulatorLinks(runtime), std::vector<std::string>{link});
    EXPECT_FALSE(fs::exists(runtime + "/ended.sim")) << "a new registration clears ended ones";
  }
}

TEST_F(SimulatorLinksTest, AFolderThatIsNotTheUsersOwnIsNeitherReadNorUsed) {
  sim.LinkAt(link);
  SimulatorRegistration registration(runtime, link);
  ASSERT_EQ(RunningSimulatorLinks(runtime).size(), 1u);

  fs::permissions(runtime, fs::perms::all);  // anyone could have put an entry there
  EXPECT_TRUE(RunningSimulatorLinks(runtime).empty());
  EXPECT_THROW(SimulatorRegistration(runtime, link), std::runtime_error);
  fs::permissions(runtime, fs::perms::owner_all);

  if (::getuid() == 0) {  // only root can give a folder to another user
    ASSERT_EQ(::chown(runtime.c_str(), 4242, 4242), 0);
    EXPECT_TRUE(RunningSimulatorLinks(runtime).empty());
    EXPECT_THROW(SimulatorRegistration(runtime, link), std::runtime_error);
    ASSERT_EQ(::chown(runtime.c_str(), 0, 0), 0);
  }
  EXPECT_EQ(RunningSimulatorLinks(runtime).size(), 1u);
}

}  // namespace
}  // namespace travon::test
