#include "core/file_replacement.h"

#include <grp.h>
#include <sys/xattr.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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
#include "tests/core/save_fixture.h"
#include "tests/support/error_log.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace travon::test;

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

// Whoever could read or write a file before a save still can afterwards, and the saving user can
// still write it: a file whose owner or group the user cannot give a new file is overwritten in
// place, a file the user may not write is not saved at all.
TEST(FileReplacement, NobodyLosesAccessAndAFileTheUserMayNotWriteStaysAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user over files of other owners and groups";
  enum class How { Replaced, InPlace, Refused };
  struct Case {
    uid_t owner;
    gid_t group;
    std::vector<gid_t> member_of;
    mode_t mode;
    How how;
  };
  const Case cases[] = {
      // The user's own file in a group it is not in: the group keeps its access.
      {kUser, kOtherGroup, {}, 0640, How::InPlace},
      {kUser, kOtherGroup, {}, 0664, How::InPlace},
      {kUser, kOtherGroup, {}, 02660, How::InPlace},
      {kUser, kOtherGroup, {}, 0604, How::InPlace},
      // A group the user is in stays.
      {kUser, kOtherGroup, {kOtherGroup}, 0640, How::Replaced},
      // Another owner's file the user may write: it stays that owner's.
      {0, kUser, {}, 0664, How::InPlace},
      {0, kOtherGroup, {kOtherGroup}, 0660, How::InPlace},
      {0, kOtherGroup, {}, 0646, How::InPlace},
      // One the user may not write is not saved.
      {0, kUser, {}, 0640, How::Refused},
      {0, kOtherGroup, {}, 0604, How::Refused},
      {0, kOtherGroup, {}, 0600, How::Refused},
      {kUser, kUser, {}, 0444, How::Refused},
  };
  OtherUserFolder base(kUser, kUser);
  if (!base.Problem().empty()) GTEST_SKIP() << base.Problem();
  for (Kind kind : {Kind::Single, Kind::Staged}) {
    for (const Case& c : cases) {
      const std::string folder = base / "model";
      fs::remove_all(folder);
      fs::create_directory(folder);
      ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
      const std::string file = folder + "/Demo.GA2";
      std::ofstream(file) << "old";
      ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
      const struct stat before = StatOf(file);
      const std::string label = std::string(Name(kind)) + " " + std::to_string(c.owner) + ":" +
                                std::to_string(c.group) + " " + (std::ostringstream() << std::oct << c.mode).str();
      const int saved = AsUser(c.member_of, [&] {
        std::string error;
        if (kind == Kind::Single) return ReplaceFile(file, "new", &error) ? 0 : 1;
        StagedSave save(file);
        const std::string staged = save.Stage(file, &error);
        if (staged.empty()) return error.find(" gehört ") != std::string::npos ? 2 : 3;
        std::string failed;
        return WriteFileAtomically(staged, "new") && save.Commit(failed, error) ? 0 : 4;
      });
      const struct stat after = StatOf(file);
      EXPECT_EQ(after.st_uid, before.st_uid) << label;
      EXPECT_EQ(after.st_gid, before.st_gid) << label;
      // The kernel drops the set-group-ID bit of a data file that someone but its owner writes.
      EXPECT_EQ(after.st_mode & ~S_ISGID, before.st_mode & ~S_ISGID) << label;
      std::ifstream in(file);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      if (c.how == How::Refused) {
        EXPECT_NE(saved, 0) << label;
        EXPECT_EQ(bytes, "old") << label;
      } else {
        EXPECT_EQ(saved, 0) << label;
        EXPECT_EQ(bytes, "new") << label;
        EXPECT_EQ(after.st_ino == before.st_ino, c.how == How::InPlace) << label << ": replaced or in place";
      }
      EXPECT_EQ(Names(folder), std::set<std::string>{"Demo.GA2"}) << label;
    }
  }
}

// An access list gives another user access that mode, owner and group do not show: it stays.
TEST(FileReplacement, AFileWithAnAccessListKeepsIt) {
  // user::rw-, user:<kOtherUser>:rw-, group::r--, mask::rw-, other::r--
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, kOtherUser}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  std::string list(4, '\0');
  list[0] = 2;  // the format's version
  for (const Entry& e : entries) list.append(reinterpret_cast<const char*>(&e), sizeof e);
  test::TempFolder dir;
  for (Kind kind : {Kind::Single, Kind::Staged}) {
    const std::string file = dir / "Demo.USR";
    dir.Write("Demo.USR", "old");
    if (::setxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
      GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no access lists: " << std::strerror(errno);
    }
    const struct stat before = StatOf(file);
    ASSERT_TRUE(Save(kind, file, "new"));
    std::string after(list.size() + 16, '\0');
    const ssize_t n = ::getxattr(file.c_str(), "system.posix_acl_access", after.data(), after.size());
    after.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    EXPECT_EQ(after, list) << Name(kind);
    EXPECT_EQ(StatOf(file).st_ino, before.st_ino) << Name(kind);
    EXPECT_EQ(dir.Read("Demo.USR"), "new") << Name(kind);
    fs::remove(file);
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
    const char* said;  // what the open says it did
  };
  const std::string undone = "wurde zurückgenommen: Demo.GA1, Demo.GLM, Demo.INI, Demo.bmp sind wie vor ihr.";
  const std::string finished = "Die unterbrochene Speicherung des Modells \"Demo\" in \"" + dir_.Path() +
                               "\" wurde abgeschlossen.";
  const Case cases[] = {
      {"while writing a file", std::nullopt, 0, true, "old", "zurückgenommen: Demo.GLM, Demo.bmp sind wie vor ihr."},
      {"all written, before the record", P::Staged, 0, false, "old", undone.c_str()},
      {"after the record", P::Recorded, 0, false, "new", finished.c_str()},
      {"after the first rename", P::Renamed, 1, false, "new", finished.c_str()},
      {"after the third rename", P::Renamed, 3, false, "new", finished.c_str()},
      {"not killed", std::nullopt, 0, false, "new", nullptr},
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
      if (by_open && c.said) {
        ASSERT_EQ(errors.entries.size(), 1u) << label;
        EXPECT_NE(errors.entries[0].text.find(c.said), std::string::npos) << label << ": " << errors.entries[0].text;
        EXPECT_EQ(errors.entries[0].kind, mkInformation) << label;
      } else {
        EXPECT_TRUE(errors.entries.empty()) << label << ": " << errors.entries.front().text;
      }
    }
  }
}

TEST(Leftovers, OnlyThoseOfTheModelsFilesMadeByAnEndedProcessOfThisMachineGo) {
  test::TempFolder dir;
  dir.Write("Demo.INI", "old");
  dir.Write("Demo.GLM", "old diagram");
  dir.Write("Fahrt1.txt", "timetable");
  const SaveMaker dead = DeadMaker();
  const SaveMaker me = ThisProcess();
  const SaveMaker reused{me.Pid, me.Start + 1, me.Machine};  // an earlier process with this id
  const SaveMaker elsewhere{dead.Pid, dead.Start, "0badf00d"};  // a save on another machine or in a container
  const std::set<std::string> gone{
      SaveFileName("Demo.INI", kTempMark, dead, 6),           // a single-file save
      SaveFileName("Demo.GLM", kTempMark, dead, 0, ".GLM"),   // a staged file
      SaveFileName("Fahrt1.txt", kTempMark, dead, 1),         // a timetable's save
      SaveFileName("Demo", kRecordMark, dead, 2, ".new"),     // a record being written
      SaveFileName("Demo.GA1", kTempMark, reused, 0, ".GA1"),
  };
  const std::set<std::string> kept{
      SaveFileName("Demo.INI", kTempMark, me, 0),             // this process's, being written
      SaveFileName("Demo.GLM", kTempMark, me, 7, ".GLM"),     // and a commit of it in progress
      SaveFileName("Demo", kRecordMark, me, 2),
      SaveFileName("Demo.GLM", kTempMark, elsewhere, 0, ".GLM"),
      SaveFileName("Brief.odt", kTempMark, dead, 0),          // no file of a model
      SaveFileName("Demo.GLM", kTempMark, dead, 0, ".txt"),   // not what a save of Demo.GLM makes
      // The user's own files, whatever their names look like.
      ".Mein.saving.txt", ".Gleisplan.tmp4242_0.png", ".Fahrplan.tmp77777.5_1", ".Bericht.saving.odt",
      ".Demo.INI.tmp" + std::to_string(dead.Pid) + "_6", ".q.commit9999999_5",
  };
  for (const std::string& name : gone) dir.Write(name, "x");
  for (const std::string& name : kept) dir.Write(name, "x");
  fs::create_directory(dir / SaveFileName("Demo.GA2", kTempMark, dead, 0, ".GA2"));  // not a file
  fs::create_symlink("Demo.GLM", dir / SaveFileName("Demo.GA3", kTempMark, dead, 0, ".GA3"));

  for (const bool by_open : {false, true}) {
    for (const std::string& name : gone) dir.Write(name, "x");
    std::string error;
    test::ErrorLog errors;
    if (by_open) {
      RecoverModelFolder(dir / "Demo.INI");
    } else {
      ASSERT_TRUE(ReplaceFile(dir / "Demo.INI", "new", &error)) << error;
    }
    std::set<std::string> expected = kept;
    expected.insert({"Demo.INI", "Demo.GLM", "Fahrt1.txt", SaveFileName("Demo.GA2", kTempMark, dead, 0, ".GA2"),
                     SaveFileName("Demo.GA3", kTempMark, dead, 0, ".GA3")});
    EXPECT_EQ(Names(dir.Path()), expected) << (by_open ? "opened" : "saved");
    EXPECT_EQ(dir.Read("Demo.GLM"), "old diagram");  // a running process's commit is not done for it
  }
}

TEST(Leftovers, AFolderTheUserCannotWriteOpensWithAMessage) {
  // Root writes any folder: the open is then kUser's, in a folder that user reaches.
  const bool root = ::geteuid() == 0;
  OtherUserFolder base(root ? kUser : ::geteuid(), root ? kUser : ::getegid());
  if (!base.Problem().empty()) GTEST_SKIP() << base.Problem();
  const std::string dir = base / "model";
  fs::create_directory(dir);
  std::ofstream(dir + "/Demo.INI") << "old";
  const std::string leftover = dir + "/" + SaveFileName("Demo.INI", kTempMark, DeadMaker(), 6);
  std::ofstream(leftover) << "x";
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(leftover.c_str(), kUser, kUser), 0);  // the user's own leftover, in root's folder
  }
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const auto open = [&] {
    test::ErrorLog errors;
    RecoverModelFolder(dir + "/Demo.INI");
    if (errors.entries.size() != 1) return 1;
    std::fprintf(stderr, "%s\n", errors.entries[0].text.c_str());
    return errors.entries[0].text.starts_with("Reste einer unterbrochenen Speicherung bleiben in \"" + dir) ? 0 : 2;
  };
  // Root writes any folder: the open is then another user's.
  EXPECT_EQ(::geteuid() == 0 ? AsUser({}, open) : open(), 0);
  EXPECT_TRUE(fs::exists(leftover));
  ::chmod(dir.c_str(), 0755);
}

}  // namespace
}  // namespace travon
