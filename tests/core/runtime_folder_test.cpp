// The rule for the user's runtime folder: the user's own folder, writable by nobody else.
#include "core/runtime_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

// Prepares the case in `base` (XDG_RUNTIME_DIR), whose runtime folder is `folder`; false when it
// cannot here (another owner needs root; a refused permission needs a user other than root).
using Setup = bool (*)(const std::string& base, const std::string& folder);

bool Folder(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), mode) == 0;
}

struct FolderCase {
  const char* what;
  Setup setup;
  // Empty when the folder is used; otherwise what is wrong and the advice, "{F}" standing for the
  // folder and "{P}" for its parent.
  std::string problem;
};

std::string Filled(std::string text, const std::string& folder, const std::string& parent) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{F}", folder}, {"{P}", parent}}) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

// The rule's verdict in the run script's words: its error output, or the folder it prints.
std::string ScriptSays(const std::string& base, const std::string& folder) {
  test::ChildProcess script("/bin/bash",
                            {"-c", "source '" TRAVON_SOURCE_DIR "/scripts/runtime_folder.sh' && travon_runtime_folder"},
                            {std::nullopt, 0, {"XDG_RUNTIME_DIR=" + base}});
  const std::optional<int> status = script.WaitForEnd(std::chrono::seconds(10));
  if (!status || !WIFEXITED(*status)) return "the script did not end";
  if (WEXITSTATUS(*status) == 0 && script.Errors().empty() && script.Output() == folder + "\n") return "";
  return script.Errors();
}

constexpr const char* kElsewhere = "set XDG_RUNTIME_DIR to a folder of your own, or unset it";

// The programs (MakeRuntimeFolder) and the run script (travon_runtime_folder) use the same folders
// and say the same about each one they refuse: what is wrong with it and what to do.
TEST(RuntimeFolder, OnlyTheUsersOwnFolderThatNobodyElseWritesIsUsedAndBothSayWhy) {
  const std::string elsewhere = kElsewhere;
  const FolderCase cases[] = {
      {"mode 0700", [](const std::string&, const std::string& f) { return Folder(f, 0700); }, ""},
      {"mode 0755", [](const std::string&, const std::string& f) { return Folder(f, 0755); }, ""},
      {"missing: it is made", [](const std::string&, const std::string&) { return true; }, ""},
      {"XDG_RUNTIME_DIR names a folder that does not exist",
       [](const std::string& b, const std::string&) { return ::rmdir(b.c_str()) == 0; },
       "it does not exist, and neither does {P}; " + elsewhere},
      {"XDG_RUNTIME_DIR names a file",
       [](const std::string& b, const std::string&) { return ::rmdir(b.c_str()) == 0 && std::ofstream(b).good(); },
       "it does not exist, and {P} is not a folder; " + elsewhere},
      {"XDG_RUNTIME_DIR names a folder the user may not write",
       [](const std::string& b, const std::string&) { return ::getuid() != 0 && ::chmod(b.c_str(), 0500) == 0; },
       "it does not exist, and you may not make it in {P}; " + elsewhere},
      {"XDG_RUNTIME_DIR names a folder the user cannot enter",
       [](const std::string& b, const std::string&) { return ::getuid() != 0 && ::chmod(b.c_str(), 0600) == 0; },
       "it cannot be reached (Permission denied); " + elsewhere},
      {"a folder of the user's that the user cannot enter (0600)",
       [](const std::string&, const std::string& f) { return Folder(f, 0600); },
       "you cannot enter it (mode 600); chmod 700 {F}, or " + elsewhere},
      {"world-writable 0777", [](const std::string&, const std::string& f) { return Folder(f, 0777); },
       "other users can write to it (mode 777); remove it, or " + elsewhere},
      {"world-writable with sticky bit 1777", [](const std::string&, const std::string& f) { return Folder(f, 01777); },
       "other users can write to it (mode 1777); remove it, or " + elsewhere},
      {"group-writable 0770", [](const std::string&, const std::string& f) { return Folder(f, 0770); },
       "other users can write to it (mode 770); remove it, or " + elsewhere},
      {"in a folder others may write (0777): someone else could put another in its place",
       [](const std::string& b, const std::string& f) { return Folder(f, 0700) && ::chmod(b.c_str(), 0777) == 0; },
       "other users can write to {P} (mode 777), which holds it, and could put another folder in its place; " +
           elsewhere},
      {"in a folder its group may write (0770)",
       [](const std::string& b, const std::string& f) { return Folder(f, 0700) && ::chmod(b.c_str(), 0770) == 0; },
       "other users can write to {P} (mode 770), which holds it, and could put another folder in its place; " +
           elsewhere},
      {"missing in a folder others may write (0777): made, and then refused",
       [](const std::string& b, const std::string&) { return ::chmod(b.c_str(), 0777) == 0; },
       "other users can write to {P} (mode 777), which holds it, and could put another folder in its place; " +
           elsewhere},
      {"in a folder others may write with the sticky bit (1777), as /tmp",
       [](const std::string& b, const std::string& f) { return Folder(f, 0700) && ::chmod(b.c_str(), 01777) == 0; },
       ""},
      {"a plain file", [](const std::string&, const std::string& f) { return std::ofstream(f).good(); },
       "it is not a folder; remove it, or " + elsewhere},
      {"a link to a folder of the user's",
       [](const std::string&, const std::string& f) {
         return Folder(f + ".real", 0700) && ::symlink((f + ".real").c_str(), f.c_str()) == 0;
       },
       "it is a link, not a folder; remove the link, or " + elsewhere},
      {"another user's",
       [](const std::string&, const std::string& f) {
         return ::getuid() == 0 && Folder(f, 0700) && ::chown(f.c_str(), 4242, 4242) == 0;
       },
       "it belongs to another user (" + std::string(::getpwuid(4242) ? ::getpwuid(4242)->pw_name : "4242") + "); " +
           elsewhere},
  };
  std::vector<std::string> not_here;
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string said[2];  // by the programs, by the script
    for (int side = 0; side < 2; ++side) {
      test::TempFolder parent;
      const std::string base = parent / "xdg";
      const std::string folder = base + "/travon-" + std::to_string(::getuid());
      ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
      if (!c.setup(base, folder)) break;
      const std::string expected = c.problem.empty() ? "" : Filled(folder + " cannot be used: " + c.problem, folder, base);
      if (side == 0) {
        said[0] = MakeRuntimeFolder(folder);
        EXPECT_EQ(said[0], expected) << "the programs";
      } else {
        said[1] = ScriptSays(base, folder);
        EXPECT_EQ(said[1], expected.empty() ? "" : "run.sh: " + expected + "\n") << "the run script";
      }
      ::chmod(base.c_str(), 0700);  // so that the folder can be removed
      if (side == 1) break;
    }
    if (said[0].empty() && said[1].empty() && !c.problem.empty()) not_here.push_back(c.what);
  }
  if (!not_here.empty()) {
    std::string list;
    for (const std::string& what : not_here) list += (list.empty() ? "" : "; ") + what;
    GTEST_SKIP() << "cases that cannot be made here (root only, or not as root): " << list;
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

// The readers look in each of the user's runtime folders: this process's own, the login session's
// and the shared one, each name once, whether it exists yet or not.
TEST(RuntimeFolder, TheUsersFoldersAreThoseOfEachKindOfShell) {
  const std::string name = "/travon-" + std::to_string(::getuid());
  RuntimeFolderBases bases;
  bases.Xdg = "/x";
  bases.Session = "/run/user/7";
  bases.Shared = "/tmp";
  EXPECT_EQ(UserRuntimeFolder(bases), "/x" + name);
  EXPECT_EQ(UserRuntimeFolders(bases), (std::vector<std::string>{"/x" + name, "/run/user/7" + name, "/tmp" + name}));
  bases.Xdg = "/run/user/7";  // a desktop session's
  EXPECT_EQ(UserRuntimeFolders(bases), (std::vector<std::string>{"/run/user/7" + name, "/tmp" + name}));
  bases.Xdg.clear();
  EXPECT_EQ(UserRuntimeFolder(bases), "/tmp" + name) << "without XDG_RUNTIME_DIR";
  EXPECT_EQ(UserRuntimeFolders(bases), (std::vector<std::string>{"/run/user/7" + name, "/tmp" + name}));
}

// A test's simulators register, and its programs look, in runtime folders of the test's own,
// never in the user's: all of them lie in the folder for temporary files.
TEST(RuntimeFolder, ATestsRuntimeFoldersAreItsOwn) {
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  for (const std::string& folder : UserRuntimeFolders()) EXPECT_EQ(folder.rfind(temp, 0), 0u) << folder;
}

// This process's environment with the variables that name the runtime folders' bases as a case
// has them, for the life of the object; then as it was.
class RuntimeEnvironment {
 public:
  explicit RuntimeEnvironment(const std::vector<std::pair<std::string, std::string>>& set) {
    for (const char* name : kNames) {
      const char* value = ::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~RuntimeEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  RuntimeEnvironment(const RuntimeEnvironment&) = delete;
  RuntimeEnvironment& operator=(const RuntimeEnvironment&) = delete;

  static constexpr const char* kNames[] = {"XDG_RUNTIME_DIR", "TRAVON_TEST_SESSION_BASE", "TRAVON_TEST_SHARED_BASE"};

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The folders the run script looks in for a running simulator (travon_runtime_folders), one a line.
std::vector<std::string> ScriptFolders(const std::vector<std::pair<std::string, std::string>>& set) {
  std::string script = "unset";
  for (const char* name : RuntimeEnvironment::kNames) script += std::string(" ") + name;
  script += ";";
  for (const auto& [name, value] : set) script += " export " + name + "='" + value + "';";
  script += " source '" TRAVON_SOURCE_DIR "/scripts/runtime_folder.sh' && travon_runtime_folders";
  test::ChildProcess child("/bin/bash", {"-c", script});
  const std::optional<int> status = child.WaitForEnd(std::chrono::seconds(10));
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return {"the script failed: " + child.Errors()};
  std::vector<std::string> folders;
  std::istringstream lines(child.Output());
  for (std::string line; std::getline(lines, line);) folders.push_back(line);
  return folders;
}

// The run script looks for running simulators where the programs do (a second session is refused
// whichever shell started the simulator on its link): XDG_RUNTIME_DIR's folder, the login
// session's and the shared one, each name once, in that order; and both take the tests' stand-ins
// for the last two where they are handed in.
TEST(RuntimeFolder, TheRunScriptLooksInTheFoldersTheProgramsLookIn) {
  const std::string uid = std::to_string(::getuid());
  const std::string name = "/travon-" + uid, session = "/run/user/" + uid;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"a desktop terminal", {{"XDG_RUNTIME_DIR", session}}, {session + name, "/tmp" + name}},
      {"XDG_RUNTIME_DIR elsewhere", {{"XDG_RUNTIME_DIR", "/x"}}, {"/x" + name, session + name, "/tmp" + name}},
      {"a shell without XDG_RUNTIME_DIR", {}, {session + name, "/tmp" + name}},
      {"the tests' stand-ins",
       {{"XDG_RUNTIME_DIR", "/x"}, {"TRAVON_TEST_SESSION_BASE", "/s"}, {"TRAVON_TEST_SHARED_BASE", "/h"}},
       {"/x" + name, "/s" + name, "/h" + name}},
      {"the tests' stand-ins without XDG_RUNTIME_DIR",
       {{"TRAVON_TEST_SESSION_BASE", "/s"}, {"TRAVON_TEST_SHARED_BASE", "/h"}},
       {"/s" + name, "/h" + name}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const RuntimeEnvironment environment(c.environment);
      EXPECT_EQ(UserRuntimeFolders(RuntimeFolderBases()), c.folders) << "the programs";
    }
    EXPECT_EQ(ScriptFolders(c.environment), c.folders) << "the run script";
  }
}

}  // namespace
}  // namespace travon
