// The register of running card simulators in the runtime folder: a simulator's link is listed
// while it runs, never once it has ended, and never from a folder that is not the user's own.
#include "bus/simulator_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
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
    SimulatorRegistration registration(runtime, link, sim.PortName());
    EXPECT_EQ(RunningSimulatorLinks({runtime}), std::vector<std::string>{link});
    EXPECT_EQ(Entries().size(), 1u);
  }
  EXPECT_TRUE(RunningSimulatorLinks({runtime}).empty());
  EXPECT_TRUE(Entries().empty()) << "the entry goes with the simulator";

  // A link named relative to the simulator's working folder is registered by its whole path.
  const fs::path before = fs::current_path();
  fs::current_path(root.Path());
  SimulatorRegistration relative(runtime, "sim.bus", sim.PortName());
  fs::current_path(before);
  EXPECT_EQ(RunningSimulatorLinks({runtime}), std::vector<std::string>{link});
}

// A simulator that was killed leaves its entry behind, and its link may by now lead to another
// program's pseudo-terminal: the entry's lock went with the process, so it is not listed.
TEST_F(SimulatorLinksTest, TheEntryOfAnEndedSimulatorIsNeitherListedNorKept) {
  sim.LinkAt(link);
  std::ofstream(runtime + "/ended.sim") << link;
  EXPECT_TRUE(RunningSimulatorLinks({runtime}).empty());
  {
    SimulatorRegistration registration(runtime, link, sim.PortName());
    EXPECT_EQ(RunningSimulatorLinks({runtime}), std::vector<std::string>{link});
    EXPECT_FALSE(fs::exists(runtime + "/ended.sim")) << "a new registration clears ended ones";
  }
}

// A link is listed only while it leads to the terminal its simulator registered: one that another
// simulator (or anybody) has pointed elsewhere leads to a terminal that is not this simulator's.
TEST_F(SimulatorLinksTest, ALinkThatLeadsElsewhereIsNotListed) {
  CardSimulator other;
  sim.LinkAt(link);
  SimulatorRegistration registration(runtime, link, sim.PortName());
  ASSERT_EQ(RunningSimulatorLinks({runtime}), std::vector<std::string>{link});
  const std::vector<RunningSimulator> running = RunningSimulators(runtime);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].Pid, ::getpid());
  struct stat st {};
  ASSERT_EQ(::stat(sim.PortName().c_str(), &st), 0);
  EXPECT_EQ(running[0].Device, st.st_rdev);

  // The simulator is found by its link's name and by any other link to its terminal.
  const std::string alias = root / "alias.bus";
  fs::create_symlink(sim.PortName(), alias);
  for (const std::string& name : {link, alias}) {
    const std::optional<RunningSimulator> found = SimulatorAt({runtime}, name);
    ASSERT_TRUE(found.has_value()) << name;
    EXPECT_EQ(found->Link, link);
  }
  EXPECT_FALSE(SimulatorAt({runtime}, other.PortName()).has_value());

  other.LinkAt(link);  // the link now leads to another terminal
  EXPECT_TRUE(RunningSimulatorLinks({runtime}).empty());
  fs::remove(link);
  EXPECT_TRUE(RunningSimulatorLinks({runtime}).empty());
  sim.LinkAt(link);
  EXPECT_EQ(RunningSimulatorLinks({runtime}), std::vector<std::string>{link});

  // A simulator takes its link along at its end only while the link is its own.
  const std::string taken = root / "taken.bus";
  {
    CardSimulator ending;
    ending.LinkAt(taken);
    other.LinkAt(taken);
  }
  EXPECT_EQ(fs::read_symlink(taken), other.PortName());
}

TEST_F(SimulatorLinksTest, AFolderThatIsNotTheUsersOwnIsNeitherReadNorUsed) {
  sim.LinkAt(link);
  SimulatorRegistration registration(runtime, link, sim.PortName());
  ASSERT_EQ(RunningSimulatorLinks({runtime}).size(), 1u);

  fs::permissions(runtime, fs::perms::all);  // anyone could have put an entry there
  EXPECT_TRUE(RunningSimulatorLinks({runtime}).empty());
  EXPECT_THROW(SimulatorRegistration(runtime, link, sim.PortName()), std::runtime_error);
  fs::permissions(runtime, fs::perms::owner_all);

  if (::getuid() == 0) {  // only root can give a folder to another user
    ASSERT_EQ(::chown(runtime.c_str(), 4242, 4242), 0);
    EXPECT_TRUE(RunningSimulatorLinks({runtime}).empty());
    EXPECT_THROW(SimulatorRegistration(runtime, link, sim.PortName()), std::runtime_error);
    ASSERT_EQ(::chown(runtime.c_str(), 0, 0), 0);
  }
  EXPECT_EQ(RunningSimulatorLinks({runtime}).size(), 1u);
}

// The readers look in each of the user's runtime folders as they are when they look: one that is
// made after the list of folders (a simulator started later in another shell), one that is not the
// user's own is skipped while the others are read, and a folder under two names is read once.
TEST_F(SimulatorLinksTest, EachOfTheUsersFoldersIsReadOnceAsItIsNow) {
  // XDG_RUNTIME_DIR=/tmp/ names the shared folder once more, as /tmp//travon-<uid>.
  const std::string later = root / "later", shared = root / "shared", alias = root / "/run";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);  // anyone could have put an entry there
  const std::vector<std::string> folders{later, shared, runtime, alias};
  CardSimulator other;
  const std::string other_link = root / "other.bus";
  sim.LinkAt(link);
  other.LinkAt(other_link);
  SimulatorRegistration registration(runtime, link, sim.PortName());
  EXPECT_EQ(RunningSimulatorLinks(folders), std::vector<std::string>{link});
  EXPECT_EQ(RunningSimulators(folders).size(), 1u) << "read once under two names";

  fs::create_directory(later);
  fs::permissions(later, fs::perms::owner_all);
  SimulatorRegistration registered_later(later, other_link, other.PortName());
  EXPECT_EQ(RunningSimulatorLinks(folders), (std::vector<std::string>{other_link, link}));
  EXPECT_TRUE(SimulatorAt(folders, other_link).has_value());
}

// The lock a simulator holds on its link's folder while it takes the link: while another program
// holds it, the simulator is told once and waits; past the bound it gives up with the reason.
TEST_F(SimulatorLinksTest, TheLinksFolderIsTakenInTurnAndAHeldLockEndsTheWait) {
  std::vector<std::string> told;
  const auto waiting = [&](const std::string& folder) { told.push_back(folder); };
  {
    const SimulatorLinkLock first(link, waiting);
    try {
      const SimulatorLinkLock second(link, waiting, std::chrono::milliseconds(50));
      ADD_FAILURE() << "taken while held";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), root.Path() + " stays locked by another program");
    }
    EXPECT_EQ(told, std::vector<std::string>{root.Path()});
  }
  told.clear();
  const SimulatorLinkLock again(link, waiting, std::chrono::milliseconds(50));
  EXPECT_TRUE(told.empty()) << "free again once the holder let go";
}

}  // namespace
}  // namespace travon::test
