// The rule for the user's runtime folder: the user's own folder, writable by nobody else.
#include "core/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace travon {
namespace {

// Makes `path` as the case says; false when it cannot here (another owner needs root).
using Setup = bool (*)(const std::string& path);

bool Folder(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), mode) == 0;
}

struct FolderCase {
  const char* what;
  Setup setup;
  bool usable;
};

TEST(RuntimeFolder, OnlyTheUsersOwnFolderThatNobodyElseWritesIsUsed) {
  const FolderCase cases[] = {
      {"mode 0700", [](const std::string& p) { return Folder(p, 0700); }, true},
      {"mode 0755", [](const std::string& p) { return Folder(p, 0755); }, true},
      {"missing", [](const std::string&) { return true; }, false},
      {"world-writable 0777", [](const std::string& p) { return Folder(p, 0777); }, false},
      {"world-writable with sticky bit 1777", [](const std::string& p) { return Folder(p, 01777); }, false},
      {"group-writable 0770", [](const std::string& p) { return Folder(p, 0770); }, false},
      {"a plain file", [](const std::string& p) { return static_cast<bool>(std::ofstream(p)); }, false},
      {"a link to a folder of the user's",
       [](const std::string& p) { return Folder(p + ".real", 0700) && ::symlink((p + ".real").c_str(), p.c_str()) == 0; },
       false},
      {"another user's",
       [](const std::string& p) { return ::getuid() == 0 && Folder(p, 0700) && ::chown(p.c_str(), 4242, 4242) == 0; },
       false},
  };
  for (const FolderCase& c : cases) {
    test::TempFolder parent;
    const std::string path = parent / "travon-test";
    if (!c.setup(path)) {
      std::printf("[ SKIPPED  ] %s: needs root here\n", c.what);
      continue;
    }
    const std::string problem = RuntimeFolderProblem(path);
    EXPECT_EQ(problem.empty(), c.usable) << c.what << ": " << problem;
    if (!c.usable) {
      EXPECT_EQ(problem.rfind(path, 0), 0u) << c.what << ": the reason names the folder: " << problem;
    }
  }
}

TEST(RuntimeFolder, MakingCreatesItForTheUserAloneAndNeverLoosensAnother) {
  test::TempFolder parent;
  const std::string made = parent / "travon-new";
  EXPECT_EQ(MakeRuntimeFolder(made), "");
  struct stat st {};
  ASSERT_EQ(::lstat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(MakeRuntimeFolder(made), "") << "an existing folder of the user's is used as it is";

  const std::string shared = parent / "travon-shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  EXPECT_NE(MakeRuntimeFolder(shared), "");
  ASSERT_EQ(::lstat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u) << "a refused folder is left as it was";

  EXPECT_NE(MakeRuntimeFolder(parent / "missing-parent/travon-x"), "");
}

}  // namespace
}  // namespace travon
