// Model folders made by someone else: what a received folder holds never reaches a file outside
// the model, never stops the program, and two saves of one model never mix.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commit_record.h"
#include "core/file_lookup.h"
#include "core/file_replacement.h"
#include "tests/core/save_fixture.h"
#include "tests/support/error_log.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

namespace fs = std::filesystem;
using namespace travon::test;

// What a file is: its bytes (or link text), mode and owner.
std::string Fingerprint(const std::string& path) {
  // lstat describes a link itself, so a planted link is fingerprinted by its target text and never
  // followed into the user's files. Pipes, devices and folders yield only mode and owner, since
  // opening a pipe would block. A regular file over 1 MiB is summed up by its size, so the 400 MiB
  // record is never read into memory.
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
  if (S_ISLNK(st.st_mode)) return what + "-> " + fs::read_symlink(path).string();
  if (!S_ISREG(st.st_mode)) return what;
  if (st.st_size > 1024 * 1024) return what + std::to_string(st.st_size) + " bytes";
  std::ifstream in(path, std::ios::binary);
  return what + std::string(std::istreambuf_iterator<char>(in), {});
}

// Keyed by path, so comparing two snapshots catches any entry added, removed or changed anywhere
// below root. By default the iterator does not descend through links to folders, so the cfg link
// is recorded as a link and the home files are reached only by their own paths.
std::map<std::string, std::string> Fingerprints(const std::string& root) {
  std::map<std::string, std::string> all;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    all[it->path().string()] = Fingerprint(it->path().string());
  }
  return all;
}

// A user's home with files a sender would like to reach, and a model folder the sender made.
struct Received {
  // Builds, under one temporary folder, a home with files worth protecting, a second model Zweit,
  // and the model folder holding Demo.INI, Demo.GA1 and Demo.GLM, each with the text old. The
  // diary file in Dokumente carries a staged-file name of the same maker as the planted records. A
  // recovery that followed a record out of the model folder would therefore find a matching file
  // there.
  Received() {
    fs::create_directories(dir_ / "home/.ssh");
    fs::create_directories(dir_ / "home/Dokumente");
    fs::create_directories(dir_ / "home/Zweit");
    fs::create_directories(dir_ / "home/.config/autostart");
    dir_.Write("home/.bashrc", "the user's shell settings");
    dir_.Write("home/.ssh/authorized_keys", "the user's key");
    ::chmod((dir_ / "home/.ssh/authorized_keys").c_str(), 0600);
    dir_.Write("home/Dokumente/wichtig.txt", "important");
    dir_.Write("home/Dokumente/" + SaveFileName("Tagebuch.txt", kTempMark, dead_, 0, ".txt"), "diary");
    dir_.Write("home/Zweit/Zweit.GA1", "the user's other model");
    fs::create_directories(dir_ / "model");
    for (const char* ext : {".INI", ".GA1", ".GLM"}) dir_.Write(std::string("model/Demo") + ext, "old");
  }

  std::string Model() const { return dir_ / "model"; }
  std::string Home() const { return dir_ / "home"; }
  // The record and staged names come from SaveFileName with kRecordMark or kTempMark and dead_, so
  // they match what a save by that maker would leave.
  std::string Record() const { return Model() + "/" + SaveFileName("Demo", kRecordMark, dead_); }
  std::string Staged(const std::string& file, const std::string& ext) const {
    return SaveFileName(file, kTempMark, dead_, 0, ext);
  }
  // The record is written in binary through EncodeRecord so the recovery parses it as a real
  // record. Each entry here pairs a staged name with the file it would replace.
  void WriteRecord(const std::vector<RecordEntry>& entries) const {
    std::ofstream(Record(), std::ios::binary) << EncodeRecord(entries);
  }

  TempFolder dir_;
  // Every planted name in one Received uses this one maker, so records and staged files name each
  // other.
  SaveMaker dead_ = DeadMaker();
};

// Lets TEST_F bodies use dir_, Model(), Home() and the other helpers directly.
class ReceivedFolder : public ::testing::Test, protected Received {};

// Each case plants either a record whose entry reaches beyond Demo's own save, or a record that is
// not a plain record file. In every case the open must log exactly one warning naming the record
// as left untouched. No file, link or folder anywhere under the temporary folder may change.
TEST(ReceivedFolders, ARecordThatNamesMoreThanItsModelsSaveIsLeftAndReported) {
  struct Case {
    const char* what;
    std::function<void(Received& r)> plant;
  };
  const Case cases[] = {
      {"an outside file by its absolute path",
       [](Received& r) {
         // The target is an absolute path outside the model folder.
         r.dir_.Write("model/" + r.Staged("Evil", ""), "planted");
         r.WriteRecord({{false, r.Staged("Evil", ""), r.Home() + "/.bashrc"}});
       }},
      {"an outside file through \"..\"",
       [](Received& r) {
         r.dir_.Write("model/" + r.Staged("Demo.GA1", ".GA1"), "planted");
         r.WriteRecord({{false, r.Staged("Demo.GA1", ".GA1"), "../home/.ssh/authorized_keys"}});
       }},
      {"a path taken from the working folder",
       [](Received& r) {
         r.dir_.Write("model/" + r.Staged("Demo.GA1", ".GA1"), "planted");
         r.WriteRecord({{false, r.Staged("Demo.GA1", ".GA1"), "home/.bashrc"}});
       }},
      {"a file through a link in the folder",
       [](Received& r) {
         // The entry names a path in the model folder only by its text; through the link it
         // resolves into home/.ssh.
         fs::create_directory_symlink(r.Home() + "/.ssh", r.Model() + "/cfg");
         r.dir_.Write("model/" + r.Staged("authorized_keys", ""), "planted");
         r.WriteRecord({{false, r.Staged("authorized_keys", ""), "cfg/authorized_keys"}});
       }},
      {"another model's file",
       [](Received& r) {
         // Zweit.GA1 is not one of Demo's files, even though it is given as a bare name in the
         // model folder.
         r.dir_.Write("model/" + r.Staged("Zweit.GA1", ".GA1"), "planted");
         r.WriteRecord({{false, r.Staged("Zweit.GA1", ".GA1"), "Zweit.GA1"}});
       }},
      {"a model file that links to a file of another kind",
       [](Received& r) {
         // Demo.GA1 becomes a link to a .txt file, and the entry's staged file has the .txt
         // extension. Following the entry would write a text file through a model file's name.
         fs::remove(r.Model() + "/Demo.GA1");
         fs::create_symlink(r.Home() + "/Dokumente/wichtig.txt", r.Model() + "/Demo.GA1");
         r.WriteRecord({{false, r.Staged("Tagebuch.txt", ".txt"), "Demo.GA1"}});
       }},
      {"a staged file that is a link",
       [](Received& r) {
         // The staged name is itself a link to .bashrc rather than a file that a save wrote.
         fs::create_symlink(r.Home() + "/.bashrc", r.Model() + "/" + r.Staged("Demo.GA1", ".GA1"));
         r.WriteRecord({{false, r.Staged("Demo.GA1", ".GA1"), "Demo.GA1"}});
       }},
      {"a staged folder",
       [](Received& r) {
         // A folder with contents sits where a staged file should be.
         fs::create_directories(r.Model() + "/" + r.Staged("Demo.GA1", ".GA1") + "/autostart");
         r.WriteRecord({{false, r.Staged("Demo.GA1", ".GA1"), "Demo.GA1"}});
       }},
      {"a staged file from outside the folder",
       [](Received& r) { r.WriteRecord({{false, "../home/Dokumente/" + r.Staged("Tagebuch.txt", ".txt"), "Demo.GA1"}}); }},
      {"itself as the staged file",
       [](Received& r) { r.WriteRecord({{false, SaveFileName("Demo", kRecordMark, r.dead_), "Demo.GA1"}}); }},
      {"a staged file of another process",
       [](Received& r) {
         // The staged name carries this running process's maker, not the record's maker, so it
         // belongs to another save.
         const std::string other = SaveFileName("Demo.GA1", kTempMark, ThisProcess(), 0, ".GA1");
         r.dir_.Write("model/" + other, "planted");
         r.WriteRecord({{false, other, "Demo.GA1"}});
       }},
      {"a record that is a link to a device", [](Received& r) { fs::create_symlink("/dev/zero", r.Record()); }},
      {"a record that is a named pipe", [](Received& r) { ASSERT_EQ(::mkfifo(r.Record().c_str(), 0600), 0); }},
      {"a huge record",
       [](Received& r) {
         // ftruncate makes a 400 MiB file without writing its bytes; the open has to refuse it
         // without reading it.
         const int fd = ::open(r.Record().c_str(), O_WRONLY | O_CREAT, 0600);
         ASSERT_EQ(::ftruncate(fd, 400LL * 1024 * 1024), 0);
         ::close(fd);
       }},
      {"a record of text", [](Received& r) { std::ofstream(r.Record()) << "some notes\n"; }},
  };
  // A fresh Received per case keeps one plant from affecting the next. The snapshot is taken after
  // planting, so only changes made by the open would show.
  for (const Case& c : cases) {
    Received r;
    c.plant(r);
    const auto before = Fingerprints(r.dir_.Path());
    // In a child that a hang would end: the record must be refused at once, not read.
    const int opened = InChild([&] {
      ErrorLog errors;
      RecoverModelFolder(r.Model() + "/Demo.INI");
      // Exit 1 means a wrong count or kind of log entry; exit 2 means a warning that does not
      // quote this record's path with the phrase bleibt unberührt.
      if (errors.entries.size() != 1 || errors.entries[0].kind != mkWarning) return 1;
      return errors.entries[0].text.find("\"" + r.Record() + "\" bleibt unberührt") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(opened, 0) << c.what << ": the open does not say once which record it leaves";
    // This fails for a removed planted file just as for a changed user file.
    EXPECT_EQ(Fingerprints(r.dir_.Path()), before) << c.what << ": something changed";
  }
}

// Demo.GA1 is a link to a .txt file. Both a direct ReplaceFile and a staged save must refuse it,
// and the error names the link and its target. Staging Demo.GLM in the same save still works.
TEST_F(ReceivedFolder, ASaveNeverWritesThroughALinkToAFileOfAnotherKind) {
  fs::remove(Model() + "/Demo.GA1");
  fs::create_symlink(Home() + "/Dokumente/wichtig.txt", Model() + "/Demo.GA1");
  const auto before = Fingerprints(dir_.Path());
  std::string error;
  EXPECT_FALSE(ReplaceFile(Model() + "/Demo.GA1", "sections", &error));
  EXPECT_NE(error.find("\"" + Model() + "/Demo.GA1\" ist eine Verknüpfung auf \"" + Home() + "/Dokumente/wichtig.txt\""),
            std::string::npos)
      << error;
  {
    StagedSave save(Model() + "/Demo.INI");
    EXPECT_FALSE(save.Stage(Model() + "/Demo.GLM", &error).empty()) << error;
    // Staging a refused file returns an empty name and fills error.
    EXPECT_TRUE(save.Stage(Model() + "/Demo.GA1", &error).empty());
    EXPECT_NE(error.find("eine Datei anderer Art"), std::string::npos) << error;
  }
  // The save above leaves its scope without Commit, so this also checks that its staged Demo.GLM
  // is gone and that nothing else changed.
  EXPECT_EQ(Fingerprints(dir_.Path()), before);
}

// A save through a link stages beside the linked file: a save killed there before its record is
// undone by the next open of the model, and nothing else beside that file is touched.
TEST_F(ReceivedFolder, AKilledSaveThroughALinkLeavesNothingBesideTheLinkedFile) {
  // plan.GLM is a target of the same kind, so saving through the link is allowed.
  // .Bericht.saving.odt is a user file whose name looks like a working file, and it must survive
  // the recovery.
  dir_.Write("home/Dokumente/plan.GLM", "old plan");
  dir_.Write("home/Dokumente/.Bericht.saving.odt", "the user's report");
  fs::remove(Model() + "/Demo.GLM");
  fs::create_symlink(Home() + "/Dokumente/plan.GLM", Model() + "/Demo.GLM");
  const auto documents = Names(Home() + "/Dokumente");
  // The child stages and writes the new plan, then the commit hook kills it at Point::Staged,
  // before any record exists. The expectation takes death by a signal as 128 plus the signal; a
  // return of 2 would mean Commit came back.
  ASSERT_EQ(InChild([&] {
              StagedSave save(Model() + "/Demo.INI");
              const std::string staged = save.Stage(Model() + "/Demo.GLM");
              if (staged.empty() || !WriteFileAtomically(staged, "new plan")) return 1;
              std::string failed, error;
              save.Commit(failed, error, [](StagedSave::Point point, std::size_t) {
                if (point == StagedSave::Point::Staged) KillSelf();
              });
              return 2;
            }),
            128 + SIGKILL);
  // The staged file was made beside plan.GLM in Dokumente, not in the model folder.
  EXPECT_GT(Names(Home() + "/Dokumente").size(), documents.size());
  ErrorLog errors;
  // With no record, the recovery must remove exactly the staged file beside the linked one.
  // Dokumente ends with its original names, the old plan and the user's report.
  RecoverModelFolder(Model() + "/Demo.INI");
  EXPECT_EQ(Names(Home() + "/Dokumente"), documents);
  EXPECT_EQ(dir_.Read("home/Dokumente/plan.GLM"), "old plan");
  EXPECT_EQ(dir_.Read("home/Dokumente/.Bericht.saving.odt"), "the user's report");
}

// Plants 3000 record names with made-up pids from 100000 up, half under ThisMachine() and half
// under another machine string, each holding text that is not a record.
TEST_F(ReceivedFolder, ThousandsOfPlantedNamesAreToldOnceAndLeft) {
  for (int i = 0; i < 3000; ++i) {
    const SaveMaker planted{static_cast<pid_t>(100000 + i), 1, i % 2 ? std::string("0badf00d") : ThisMachine()};
    dir_.Write("model/" + SaveFileName("Demo", kRecordMark, planted), "not a record");
  }
  const std::size_t count = Names(Model()).size();
  ErrorLog errors;
  // Runs in a child so that a hang ends the run instead of stalling it. The open must report all
  // the names in one entry joined with und, rather than one entry per name.
  ASSERT_EQ(InChild([&] {
              ErrorLog in_child;
              RecoverModelFolder(Model() + "/Demo.INI");
              return in_child.entries.size() == 1 && in_child.entries[0].text.find("und ") != std::string::npos ? 0 : 1;
            }),
            0);
  // Nothing planted is removed.
  EXPECT_EQ(Names(Model()).size(), count);
}

// A save that runs in another process-id namespace (a container, or another machine on a shared
// folder) is never finished or undone from here.
TEST_F(ReceivedFolder, ASaveInAnotherNamespaceIsLeftToFinish) {
  // recorded carries one byte from the saver once its record is written; go lets the paused saver
  // continue.
  int go[2], recorded[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(recorded), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Without root, a new user namespace is needed in order to make a pid namespace. Exit 77 tells
    // the parent to skip.
    if (::unshare(CLONE_NEWPID | (::geteuid() == 0 ? 0 : CLONE_NEWUSER)) != 0) ::_exit(77);
    // The first process of the namespace stays while the save runs; the saving process gets an id
    // that no process of this namespace has.
    const pid_t init = ::fork();
    // unshare moves only the later children, not the caller. This process therefore waits outside
    // while its first child is pid 1 of the new namespace, and it passes on that child's exit
    // status, or 5 if the child did not exit normally.
    if (init != 0) {
      int status = 0;
      ::waitpid(init, &status, 0);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
    }
    // /proc still shows the test's namespace, so a saver whose own pid already exists there exits
    // 75 and another saver is forked. The saver that stays has an id that no process of the test's
    // namespace has.
    for (;;) {
      const pid_t saver = ::fork();
      // A failed fork ends the namespace with 78.
      if (saver < 0) ::_exit(78);
      if (saver == 0) {
        if (::access(("/proc/" + std::to_string(::getpid())).c_str(), F_OK) == 0) ::_exit(75);
        StagedSave save(Model() + "/Demo.INI");
        // Stages all three model files with the text new; exits 3 if staging or writing fails.
        for (const char* ext : {".INI", ".GA1", ".GLM"}) {
          const std::string staged = save.Stage(Model() + "/Demo" + ext);
          if (staged.empty() || !WriteFileAtomically(staged, "new")) ::_exit(3);
        }
        std::string failed, error;
        // At Point::Recorded, after the record is written but before the files are replaced, the
        // saver signals the parent and blocks until go. It exits 0 for a successful commit and 4
        // otherwise.
        const bool ok = save.Commit(failed, error, [&](StagedSave::Point point, std::size_t) {
          if (point != StagedSave::Point::Recorded) return;
          char c = 'r';
          (void)!::write(recorded[1], &c, 1);
          (void)!::read(go[0], &c, 1);
        });
        ::_exit(ok ? 0 : 4);
      }
      int status = 0;
      ::waitpid(saver, &status, 0);
      // Only status 75 retries. Any other end of the saver ends the namespace's first process with
      // the same status.
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == 75)) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
    }
  }
  ::close(go[0]);
  ::close(recorded[1]);
  char c = 0;
  // read returns 0 instead of a byte once every writing end has closed without a save reaching its
  // record, as after exit 77.
  const bool saving = ::read(recorded[0], &c, 1) == 1;
  if (saving) {
    // As on a share whose file system has no locks: the save's lock on the folder does not tell.
    const RecoveryReport report = RecoverInterruptedSaves(Model());
    EXPECT_EQ(report.Done.size(), 0u);
    for (const char* ext : {".INI", ".GA1", ".GLM"}) {
      EXPECT_EQ(dir_.Read(std::string("model/Demo") + ext), "old") << ext << ": the running save was finished for it";
    }
    EXPECT_EQ(Names(Model()).size(), 7u) << "the running save's staged files and record are kept";
  }
  // The saver is released only after the checks, so they saw the save in the middle of its commit.
  if (saving) (void)!::write(go[1], "g", 1);
  ::close(go[1]);
  ::close(recorded[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Skipped only when no save began and the namespace could not be made; any other failure still
  // fails below.
  if (!saving && WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "no new process-id namespace may be made here (needs root or unprivileged user namespaces)";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save in the other namespace failed: " << status;
  // Once let go, the save in the other namespace completes and all three files hold new.
  for (const char* ext : {".INI", ".GA1", ".GLM"}) EXPECT_EQ(dir_.Read(std::string("model/Demo") + ext), "new") << ext;
}

// Two saves of one model that overlap: the second is refused with the name of the program that
// saves, and the first one's files are all there afterwards.
TEST_F(ReceivedFolder, TwoSavesOfOneModelNeverMix) {
  // The first child stages all three files with the text first, signals on staged and waits on go
  // before committing. The parent's checks therefore run while that save is open.
  int go[2], staged[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(staged), 0);
  const pid_t first = ::fork();
  if (first == 0) {
    StagedSave save(Model() + "/Demo.INI");
    for (const char* ext : {".INI", ".GA1", ".GLM"}) {
      const std::string file = save.Stage(Model() + "/Demo" + ext);
      if (file.empty() || !WriteFileAtomically(file, "first")) ::_exit(3);
    }
    char c = 's';
    (void)!::write(staged[1], &c, 1);
    (void)!::read(go[0], &c, 1);
    std::string failed, error;
    ::_exit(save.Commit(failed, error) ? 0 : 4);
  }
  ::close(go[0]);
  ::close(staged[1]);
  char c = 0;
  ASSERT_EQ(::read(staged[0], &c, 1), 1);
  std::string error;
  {
    StagedSave second(Model() + "/Demo.INI");
    // The second save is refused at its first Stage. The error names the saving program and the
    // first child's pid, since that child holds the save.
    EXPECT_TRUE(second.Stage(Model() + "/Demo.GLM", &error).empty());
    EXPECT_NE(error.find("wird gerade von "), std::string::npos) << error;
    EXPECT_NE(error.find("(pid " + std::to_string(first) + ")"), std::string::npos) << error;
  }
  // A direct ReplaceFile is refused with the same message while the save runs.
  EXPECT_FALSE(ReplaceFile(Model() + "/Demo.INI", "second", &error));
  EXPECT_NE(error.find("wird gerade von "), std::string::npos) << error;
  {
    ErrorLog errors;
    // The ErrorLog in this scope must stay empty.
    RecoverModelFolder(Model() + "/Demo.INI");  // an open meanwhile leaves the running save alone
    EXPECT_TRUE(errors.entries.empty());
  }
  (void)!::write(go[1], "g", 1);
  ::close(go[1]);
  ::close(staged[0]);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The first save commits unharmed after the refused attempts, and all its files hold first.
  for (const char* ext : {".INI", ".GA1", ".GLM"}) EXPECT_EQ(dir_.Read(std::string("model/Demo") + ext), "first") << ext;
  // With that save ended, the model is free and ReplaceFile succeeds.
  EXPECT_TRUE(ReplaceFile(Model() + "/Demo.INI", "second", &error)) << error;
}

// In a club folder another member's record, staged file or leftover is never obeyed or removed.
TEST(SharedFolder, AnotherMembersRecordIsLeftAndTheUsersFilesStayTheirs) {
  // Needs root to act as two members; OtherUserFolder reports a problem when that setup cannot be
  // made.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two members of a group";
  OtherUserFolder base(kUser, kUser);
  if (!base.Problem().empty()) GTEST_SKIP() << base.Problem();
  const std::string home = base / "home";
  const std::string club = base / "club";
  fs::create_directories(home);
  fs::create_directories(club);
  std::ofstream(home + "/.bashrc") << "the user's shell settings";
  ASSERT_EQ(::chown(home.c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chown((home + "/.bashrc").c_str(), kUser, kUser), 0);
  // The club folder belongs to the other member and its group, with mode 02775: group-writable,
  // with the set-group-id bit so that files made in it take the folder's group.
  ASSERT_EQ(::chown(club.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(club.c_str(), 02775), 0);
  // The model file, a staged file, a record naming it and a leftover staged file are all planted
  // as the other member's, with mode 0664.
  const SaveMaker dead = DeadMaker();
  std::ofstream(club + "/Demo.INI") << "old";
  const std::string staged = SaveFileName("Demo.INI", kTempMark, dead, 0, ".INI");
  const std::string record = SaveFileName("Demo", kRecordMark, dead);
  std::ofstream(club + "/" + staged) << "the other member's";
  std::ofstream(club + "/" + record, std::ios::binary) << EncodeRecord({{false, staged, "Demo.INI"}});
  const std::string leftover = SaveFileName("Demo.GA1", kTempMark, DeadMaker(), 0, ".GA1");
  std::ofstream(club + "/" + leftover) << "the other member's leftover";
  for (const std::string& name : {std::string("Demo.INI"), staged, record, leftover}) {
    ASSERT_EQ(::chown((club + "/" + name).c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod((club + "/" + name).c_str(), 0664), 0);
  }
  const auto before = Fingerprints(base.Path());
  // Acting with the club group, the open must log exactly one entry saying the record belongs to
  // another user, and it must change nothing under base.
  const int opened = AsUser({kOtherGroup}, [&] {
    ErrorLog errors;
    RecoverModelFolder(club + "/Demo.INI");
    return errors.entries.size() == 1 && errors.entries[0].text.find("gehört dem Benutzer") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(Fingerprints(base.Path()), before);
  // The user saves the model: the other member's INI (group-writable) stays that member's.
  ASSERT_EQ(AsUser({kOtherGroup}, [&] { return ReplaceFile(club + "/Demo.INI", "new") ? 0 : 1; }), 0);
  // The replace succeeded, yet the file keeps the other member as owner, the club group and mode
  // 0664. Replacing a shared model file must not hand it to whoever saved it.
  const struct stat st = StatOf(club + "/Demo.INI");
  EXPECT_EQ(st.st_uid, kOtherUser);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

}  // namespace
}  // namespace travon
