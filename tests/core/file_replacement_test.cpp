#include "core/file_replacement.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file_lookup.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

namespace fs = std::filesystem;

// A group and a user no account of the machine has: root may give files to them.
constexpr gid_t kOtherGroup = 4242;
constexpr uid_t kUser = 5555;

struct stat StatOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// The names in a folder, sorted.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A group other than the effective one the test may give its files: any as root, else one of
// the user's supplementary groups; none when the user has no other group.
std::optional<gid_t> GroupToKeep() {
  if (::geteuid() == 0) return kOtherGroup;
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
  groups.resize(static_cast<std::size_t>(std::max(0, ::getgroups(static_cast<int>(groups.size()), groups.data()))));
  for (gid_t g : groups) {
    if (g != ::getegid()) return g;
  }
  return std::nullopt;
}

// The two ways a file is replaced: alone, and as part of a staged save of several files.
enum class Kind { Single, Staged };
const char* Name(Kind kind) { return kind == Kind::Single ? "single" : "staged"; }

bool Save(Kind kind, const std::string& path, const std::string& bytes) {
  std::string error;
  if (kind == Kind::Single) {
    const bool saved = ReplaceFile(path, bytes, &error);
    EXPECT_TRUE(saved) << error;
    return saved;
  }
  StagedSave save(path);
  const std::string staged = save.Stage(path, &error);
  EXPECT_FALSE(staged.empty()) << error;
  if (staged.empty() || !WriteFileAtomically(staged, bytes, &error)) return false;
  std::string failed;
  const bool saved = save.Commit(failed, error);
  EXPECT_TRUE(saved) << failed << ": " << error;
  return saved;
}

// Runs work in a child process as kUser with the given supplementary groups (the test runs as
// root); the child's exit code.
int AsUser(const std::vector<gid_t>& groups, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(126);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends the child the moment it is called: what the machine sees when a save is killed.
[[noreturn]] void KillSelf() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(99);
}

// The start time of a process as the temporary names carry it.
std::string StartOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  return field;
}

// A process id that no process has any more.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(FileReplacement, KeepsTheModeOfTheReplacedFileAndANewFileFollowsTheUmask) {
  test::TempFolder dir;
  for (Kind kind : {Kind::Single, Kind::Staged}) {
    for (mode_t mode : {0600, 0640, 0664, 0604}) {
      const std::string file = dir / "Demo.GA1";
      dir.Write("Demo.GA1", "old");
      ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      ASSERT_TRUE(Save(kind, file, "new"));
      EXPECT_EQ(dir.Read("Demo.GA1"), "new");
      EXPECT_EQ(ModeOf(file), mode) << Name(kind) << " " << std::oct << mode;
      EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Demo.GA1"}) << Name(kind);  // no temporary left
    }
    // A first save into a new file: as any new file of the process.
    const mode_t before = ::umask(027);
    const bool saved = Save(kind, dir / "Fresh.USR", "first");
    ::umask(before);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeOf(dir / "Fresh.USR"), 0640u) << Name(kind);
    fs::remove(dir / "Fresh.USR");
  }
}

TEST(FileReplacement, KeepsTheGroupOfTheReplacedFile) {
  const auto group = GroupToKeep();
  if (!group) GTEST_SKIP() << "the user belongs to no group but its own: no other group to keep";
  test::TempFolder dir;
  for (Kind kind : {Kind::Single, Kind::Staged}) {
    for (mode_t mode : {0600, 0640, 0664}) {
      const std::string file = dir / "Demo.GLM";
      dir.Write("Demo.GLM", "old");
      ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), *group), 0);
      ASSERT_EQ(::chmod(file.c_str(), mode), 0);
      ASSERT_TRUE(Save(kind, file, "new"));
      const struct stat st = StatOf(file);
      EXPECT_EQ(st.st_gid, *group) << Name(kind) << " " << std::oct << mode;
      EXPECT_EQ(st.st_mode & 07777, mode) << Name(kind);
    }
  }
}

TEST(FileReplacement, ALinkStaysALinkAndTheFileItNamesIsReplacedWithItsAttributes) {
  test::TempFolder dir;
  fs::create_directory(dir / "model");
  fs::create_directory(dir / "elsewhere");
  for (Kind kind : {Kind::Single, Kind::Staged}) {
    const std::string real = dir / "elsewhere/Shared.INI";
    const std::string link = dir / "model/Demo.INI";
    dir.Write("elsewhere/Shared.INI", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::remove(link);
    fs::create_symlink("../elsewhere/Shared.INI", link);
    ASSERT_TRUE(Save(kind, link, "new"));
    EXPECT_TRUE(fs::is_symlink(link)) << Name(kind);
    EXPECT_EQ(fs::read_symlink(link), "../elsewhere/Shared.INI");
    EXPECT_EQ(dir.Read("elsewhere/Shared.INI"), "new") << Name(kind);
    EXPECT_EQ(ModeOf(real), 0640u) << Name(kind);
    EXPECT_EQ(Names(dir / "model"), std::set<std::string>{"Demo.INI"}) << Name(kind);
    EXPECT_EQ(Names(dir / "elsewhere"), std::set<std::string>{"Shared.INI"}) << Name(kind);
  }
}

TEST(FileReplacement, AFileMadeFromAnotherTakesThatFilesModeAndGroup) {
  test::TempFolder dir;
  const auto group = GroupToKeep();
  dir.Write("Fahrt1.txt", "timetable");
  ASSERT_EQ(::chmod((dir / "Fahrt1.txt").c_str(), 0640), 0);
  if (group) {
    ASSERT_EQ(::chown((dir / "Fahrt1.txt").c_str(), static_cast<uid_t>(-1), *group), 0);
  }
  for (bool backup_exists : {false, true}) {
    if (backup_exists) {
      dir.Write("Fahrt1.BAK", "older");
      ASSERT_EQ(::chmod((dir / "Fahrt1.BAK").c_str(), 0666), 0);
    }
    ASSERT_TRUE(ReplaceFile(dir / "Fahrt1.BAK", "timetable", nullptr, dir / "Fahrt1.txt"));
    const struct stat st = StatOf(dir / "Fahrt1.BAK");
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "backup existed: " << backup_exists;
    if (group) {
      EXPECT_EQ(st.st_gid, *group);
    }
  }
}

// As a user who may not keep the old file's group or owner: the new file gives nobody access the
// old one did not give.
TEST(FileReplacement, WhatCannotBeKeptGivesNobodyMoreAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user over files of other owners and groups";
  struct Case {
    uid_t owner;
    gid_t group;
    std::vector<gid_t> member_of;
    mode_t before;
    uid_t owner_after;
    gid_t group_after;
    mode_t after;
  };
  const Case cases[] = {
      // The user's own file in a group it is not in: no group bits.
      {kUser, kOtherGroup, {}, 0640, kUser, kUser, 0600},
      {kUser, kOtherGroup, {}, 0664, kUser, kUser, 0604},
      {kUser, kOtherGroup, {}, 02660, kUser, kUser, 0600},
      // A group the user is in stays.
      {kUser, kOtherGroup, {kOtherGroup}, 0640, kUser, kOtherGroup, 0640},
      // Another owner's file: the user owns the new one, with the access it had through the group
      // or as anyone.
      {0, kUser, {}, 0664, kUser, kUser, 0664},
      {0, kUser, {}, 0640, kUser, kUser, 0440},
      {0, kOtherGroup, {}, 0604, kUser, kUser, 0404},
      {0, kOtherGroup, {}, 0640, kUser, kUser, 0000},
  };
  for (Kind kind : {Kind::Single, Kind::Staged}) {
    for (const Case& c : cases) {
      test::TempFolder dir;
      ASSERT_EQ(::chown(dir.Path().c_str(), kUser, kUser), 0);
      const std::string file = dir / "Demo.GA2";
      dir.Write("Demo.GA2", "old");
      ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
      const std::string label = std::string(Name(kind)) + " " + std::to_string(c.owner) + ":" +
                                std::to_string(c.group) + " " + (std::ostringstream() << std::oct << c.before).str();
      ASSERT_EQ(AsUser(c.member_of, [&] { return Save(kind, file, "new") ? 0 : 1; }), 0) << label;
      const struct stat st = StatOf(file);
      EXPECT_EQ(st.st_uid, c.owner_after) << label;
      EXPECT_EQ(st.st_gid, c.group_after) << label;
      EXPECT_EQ(st.st_mode & 07777, c.after) << label;
      EXPECT_EQ(dir.Read("Demo.GA2"), "new") << label;
    }
  }
}

TEST(FileReplacement, RootKeepsTheOwnerOfAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  test::TempFolder dir;
  for (Kind kind : {Kind::Single, Kind::Staged}) {
    const std::string file = dir / "Demo.INI";
    dir.Write("Demo.INI", "old");
    ASSERT_EQ(::chown(file.c_str(), kUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(Save(kind, file, "new"));
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_uid, kUser) << Name(kind);
    EXPECT_EQ(st.st_gid, kOtherGroup) << Name(kind);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << Name(kind);
  }
}

// A staged save of the four files of a model, killed at a chosen point.
class InterruptedSave : public ::testing::Test {
 protected:
  static constexpr const char* kExts[] = {".GLM", ".bmp", ".GA1", ".INI"};

  void SetUp() override {
    for (const char* ext : kExts) dir_.Write(std::string("Demo") + ext, std::string("old") + ext);
  }
  std::string Ini() const { return dir_ / "Demo.INI"; }

  // Saves "new<ext>" into every file in a child, which is killed at point after count renames
  // (or in the middle of writing the bmp file when writing is true).
  void SaveAndKill(std::optional<StagedSave::Point> point, std::size_t count, bool writing = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      StagedSave save(Ini());
      for (const char* ext : kExts) {
        const std::string staged = save.Stage(dir_ / (std::string("Demo") + ext));
        const std::string bytes = std::string("new") + ext;
        const bool written = WriteFileAtomicallyWith(staged, [&](int fd) {
          if (!WriteAllToDescriptor(fd, bytes.substr(0, 2))) return false;
          if (writing && std::string(ext) == ".bmp") KillSelf();
          return WriteAllToDescriptor(fd, bytes.substr(2));
        });
        if (!written) ::_exit(3);
      }
      std::string failed, error;
      const bool committed = save.Commit(failed, error, [&](StagedSave::Point at, std::size_t renamed) {
        if (point && at == *point && renamed == count) KillSelf();
      });
      ::_exit(committed ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (point || writing) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }

  // "old" or "new" when every file holds that save's bytes, else what each holds.
  std::string Model() const {
    std::string whole, mixed;
    for (const char* ext : kExts) {
      const std::string bytes = dir_.Read(std::string("Demo") + ext);
      const std::string which = bytes.substr(0, 3);
      if (bytes != which + ext) return "damaged " + std::string(ext) + ": " + bytes;
      if (whole.empty()) whole = which;
      if (which != whole) whole = "mixed";
      mixed += std::string(ext) + "=" + which + " ";
    }
    return whole == "mixed" ? "mixed: " + mixed : whole;
  }

  test::TempFolder dir_;
};

TEST_F(InterruptedSave, TheNextOpenOrSaveFindsOneSavesFilesAndNoLeftovers) {
  using P = StagedSave::Point;
  struct Case {
    const char* what;
    std::optional<P> point;
    std::size_t count;
    bool writing;
    const char* expected;
  };
  const Case cases[] = {
      {"while writing a file", std::nullopt, 0, true, "old"},
      {"all written, before the record", P::Staged, 0, false, "old"},
      {"after the record", P::Recorded, 0, false, "new"},
      {"after the first rename", P::Renamed, 1, false, "new"},
      {"after the third rename", P::Renamed, 3, false, "new"},
      {"not killed", std::nullopt, 0, false, "new"},
  };
  const std::set<std::string> model{"Demo.GLM", "Demo.bmp", "Demo.GA1", "Demo.INI"};
  for (const bool by_open : {true, false}) {
    for (const Case& c : cases) {
      SetUp();
      ASSERT_NO_FATAL_FAILURE(SaveAndKill(c.point, c.count, c.writing)) << c.what;
      const std::string label = std::string(c.what) + (by_open ? ", then opened" : ", then another file saved");
      test::ErrorLog errors;
      if (by_open) {
        RecoverModelFolder(Ini());
        EXPECT_EQ(Names(dir_.Path()), model) << label;
      } else {
        ASSERT_TRUE(ReplaceFile(dir_ / "Demo.GA2", "other"));
        std::set<std::string> with_other = model;
        with_other.insert("Demo.GA2");
        EXPECT_EQ(Names(dir_.Path()), with_other) << label;
        fs::remove(dir_ / "Demo.GA2");
      }
      EXPECT_EQ(Model(), c.expected) << label;
      EXPECT_TRUE(errors.entries.empty()) << label << ": " << errors.entries.front().text;
    }
  }
}

TEST(Leftovers, ThoseOfAProcessThatNoLongerRunsGoWithTheNextSaveThoseOfARunningOneStay) {
  test::TempFolder dir;
  dir.Write("Demo.INI", "old");
  dir.Write("Demo.GLM", "old diagram");
  const std::string dead = std::to_string(DeadPid());
  const std::string me = std::to_string(::getpid());
  const std::string own = me + "." + StartOf(::getpid());
  const std::set<std::string> gone{
      ".Demo.INI.tmp" + dead + "_6",                        // the single-file save of an earlier version
      ".Demo.GLM.tmp" + dead + ".12345_0",                  // a staged file
      "..Demo.saving.bmp.tmp" + dead + "_1",                // an earlier version's staging, written
      ".Demo.saving.GLM",                                   // and renamed to its staged name
      ".Demo.GA1.tmp" + me + "." + StartOf(::getpid()) + "1_0",  // an earlier process with this id
  };
  const std::set<std::string> kept{
      ".Demo.INI.tmp" + own + "_0",  // this process's, being written
      ".Demo.INI.tmp" + me + "_3",
      ".Demo.GLM.tmp" + own + "_7",  // and a commit of it in progress
      ".Demo.commit" + own + "_2",
  };
  for (const std::string& name : gone) dir.Write(name, "x");
  for (const std::string& name : kept) dir.Write(name, "x");
  dir.Write(".Demo.commit" + own + "_2", dir / (".Demo.GLM.tmp" + own + "_7") + '\0' + dir / "Demo.GLM" + '\0');

  std::string error;
  ASSERT_TRUE(ReplaceFile(dir / "Demo.INI", "new", &error)) << error;
  std::set<std::string> expected = kept;
  expected.insert({"Demo.INI", "Demo.GLM"});
  EXPECT_EQ(Names(dir.Path()), expected);
  EXPECT_EQ(dir.Read("Demo.GLM"), "old diagram");  // a running process's commit is not done for it
}

TEST(Leftovers, AFolderTheUserCannotWriteOpensWithAMessage) {
  test::TempFolder dir;
  dir.Write("Demo.INI", "old");
  const std::string leftover = ".Demo.INI.tmp" + std::to_string(DeadPid()) + "_6";
  dir.Write(leftover, "x");
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  const auto open = [&] {
    test::ErrorLog errors;
    RecoverModelFolder(dir / "Demo.INI");
    if (errors.entries.size() != 1) return 1;
    std::fprintf(stderr, "%s\n", errors.entries[0].text.c_str());
    return errors.entries[0].text.starts_with("Reste einer unterbrochenen Speicherung bleiben in \"" + dir.Path()) ? 0
                                                                                                                 : 2;
  };
  // Root writes any folder: the open is then another user's.
  EXPECT_EQ(::geteuid() == 0 ? AsUser({}, open) : open(), 0);
  EXPECT_TRUE(fs::exists(dir / leftover));
  ::chmod(dir.Path().c_str(), 0755);
}

}  // namespace
}  // namespace travon
