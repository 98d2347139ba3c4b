// What TravonConfig shows of the report its open makes about a save that another process did not
// finish: a line of the log pane, no message box. The model's folder holds what a save left when
// its process ended while writing, and the user who opens the model may not write that folder, so
// the open cannot clean up and says so. The window runs in a process of its own: as root the test
// hands the folders to nobody and runs the window as nobody; as a normal user it runs it as itself.
// Nothing here knows how the save names what it leaves or how the report words it.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "tests/support/child_process.h"
#include "tests/support/other_user.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kBound = 60s;  // only tells a hang from an answer
constexpr uid_t kNobody = 65534;

// Ends a save of path in the middle of writing the file, as a killed program's save ends: what
// that save leaves stays in the folder, of a process that no longer runs.
void LeaveUnfinishedSave(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ReplaceFileWith(path, [](int) -> bool { ::_exit(0); });
    ::_exit(1);  // the save did not get to writing
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save of " << path << " was not ended while writing";
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The log pane's lines and the message boxes the window's child reported before the line of a step.
struct Step {
  std::vector<std::string> Log;
  std::vector<std::string> Messages;
};

Step StepBefore(const std::string& output, const std::string& step_line) {
  Step step;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line == step_line) return step;
    if (line.rfind("log: ", 0) == 0) {
      step.Log.push_back(line.substr(5));
    } else if (line.rfind("message: ", 0) == 0) {
      step.Messages.push_back(line.substr(9));
    } else if (line.find(':') == std::string::npos) {
      step = Step();  // an earlier step's line
    }
  }
  return step;
}

class OpenReportConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!folder_.Problem().empty()) GTEST_SKIP() << folder_.Problem();
    for (const char* sub : {"sys", "dev", "run", "prog", "home", "Anlage"}) fs::create_directories(folder_ / sub);
    fs::permissions(folder_ / "run", fs::perms::owner_all);
    folder_.Write("Anlage/M.INI", "[]\r\nVersion=Quarnel 1.1\r\n[Modell]\r\nName=M\r\nCaption=Anlage\r\n");
    ASSERT_NO_FATAL_FAILURE(LeaveUnfinishedSave(model_));
    ASSERT_GT(Names(model_folder_).size(), 1u) << "the ended save left nothing beside the model";
    as_.environment = {"XDG_RUNTIME_DIR=" + folder_ / "run", "HOME=" + folder_ / "home"};
    if (::getuid() == 0) {
      as_.uid = kNobody;
      as_.gid = kNobody;
      program_ = folder_.Program(TRAVON_CONFIG_WINDOW_CHILD);
      ASSERT_FALSE(program_.empty()) << "no copy of " << TRAVON_CONFIG_WINDOW_CHILD << " for uid " << kNobody;
      ASSERT_TRUE(test::HandOver(folder_.Path(), kNobody, kNobody));
      test::ChildProcess probe(program_, {"--help"}, as_);
      const std::optional<int> status = probe.WaitForEnd(kBound);
      if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) >= 126) {
        GTEST_SKIP() << program_ << " cannot be run by uid " << kNobody
                     << " (its folders must be open to that user): " << probe.Errors();
      }
    }
    // Not even its owner may write the model's folder.
    fs::permissions(model_folder_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(model_folder_, fs::perms::owner_all, fs::perm_options::add, ec);
  }

  // Where the window, run as nobody when the test runs as root, reaches it.
  const test::OtherUserFolder folder_{::getuid() == 0 ? kNobody : ::getuid(), ::getuid() == 0 ? kNobody : ::getgid()};
  const std::string model_folder_ = folder_ / "Anlage";
  const std::string model_ = model_folder_ + "/M.INI";
  test::ChildOptions as_;
  std::string program_ = TRAVON_CONFIG_WINDOW_CHILD;  // a copy that nobody may run, when the test runs as root
};

TEST_F(OpenReportConfigTest, WhatTheOpenCouldNotCleanUpIsALogLineNotAMessageBox) {
  const std::vector<std::string> before = Names(model_folder_);
  test::ChildProcess window(program_, {folder_.Path(), model_}, as_);
  const std::optional<int> status = window.WaitForEnd(kBound);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << window.Output() << window.Errors();

  const Step opened = StepBefore(window.Output(), "opened");
  EXPECT_EQ(opened.Messages, std::vector<std::string>{}) << window.Output();
  const auto names_folder = [&](const std::string& line) { return line.find(model_folder_) != std::string::npos; };
  EXPECT_TRUE(std::any_of(opened.Log.begin(), opened.Log.end(), names_folder))
      << "no line of the log pane names " << model_folder_ << ":\n"
      << window.Output();
  EXPECT_EQ(Names(model_folder_), before) << "the open could write the folder after all";
}

}  // namespace
}  // namespace travon
