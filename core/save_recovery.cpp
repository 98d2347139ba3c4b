/*
 * Scans one model folder for what interrupted saves left behind and either completes or removes
 * it. Run lists the folder once and hands each complete commit record to Record. It then hands
 * each temporary file and half-written record to Leftover, and repeats that pass in the folders
 * that the folder's links point into. Record moves or copies every staged file of a record into
 * place and deletes the record last, while Leftover deletes temporary files of ended processes.
 * Both share blocked_, the makers whose files must stay, so records are handled before leftovers.
 * All outcomes are collected as messages in one RecoveryReport.
 */
#include "core/save_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/account_names.h"
#include "core/commit_record.h"
#include "core/error_channel.h"
#include "core/file_handles.h"
#include "core/file_lookup.h"
#include "core/model_lock.h"
#include "core/save_names.h"
#include "core/save_target.h"

namespace travon {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The kinds of file the programs keep in a model folder.
bool IsModelKind(const std::string& name) {
  // Compared in upper case, so "haus.ga1" counts as ".GA1"; a name without an extension never
  // matches.
  static const std::set<std::string> kinds{".INI", ".GA1", ".GA2", ".GA3", ".USR", ".GLM", ".BMP", ".BAK"};
  return kinds.count(Upper(ExtensionOf(name))) != 0;
}

// Only a single name component passes, so a record entry cannot point out of the folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The file a link names; empty when it names nothing.
std::string LinkedFile(const std::string& path) {
  // realpath resolves the whole chain of links into a malloc'd absolute path, hence the free
  // deleter; a dangling link gives null.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

struct Found {
  std::string Name;
  SaveName Parsed;
  bool Record = false;
};

// The save names in a folder, and the links it holds to files of a model's kind.
void ListFolder(DIR* dir, std::vector<Found>& found, std::vector<std::string>* links) {
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Names without a leading dot are never save names; of them only possible links of a model
    // kind are kept, DT_UNKNOWN included since some file systems report no type.
    if (name[0] != '.') {
      if (links && (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && IsModelKind(name)) links->push_back(name);
      continue;
    }
    if (auto record = ParseSaveName(name, kRecordMark)) {
      found.push_back({name, std::move(*record), true});
    } else if (auto temp = ParseSaveName(name, kTempMark)) {
      found.push_back({name, std::move(*temp), false});
    }
  }
}

class Recovery {
 public:
  explicit Recovery(const std::string& folder) : folder_(folder), machine_(ThisMachine()), me_(::geteuid()) {}

  RecoveryReport Run() {
    // Kept open so that records and leftovers are handled with openat and unlinkat relative to it;
    // a folder that cannot be opened gives an empty report.
    FileDescriptor dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) return {};
    std::vector<Found> found;
    std::vector<std::string> links;
    {
      // fdopendir takes over the descriptor and closing the listing closes it, so a duplicate goes
      // in and dir stays open.
      std::unique_ptr<DIR, DirCloser> listing(::fdopendir(::dup(dir.Get())));
      if (!listing) return {};
      ListFolder(listing.get(), found, &links);
    }
    // The records first: the files they list are renamed, not removed.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.Name < b.Name; });
    for (const Found& f : found) {
      // Only complete records, with nothing after the number, are carried out. This pass precedes
      // the leftover pass because Record fills blocked_, which keeps the staged files of any
      // record that stays.
      if (f.Record && f.Parsed.Suffix.empty()) Record(dir.Get(), f);
    }
    for (const Found& f : found) {
      // Temporary files and draft records go to Leftover; records with any other suffix stay
      // untouched.
      if (!f.Record || f.Parsed.Suffix == kRecordDraft) Leftover(dir.Get(), folder_, f, {});
    }
    // A save through a link stages beside the file the link names.
    for (const std::string& link : links) {
      const std::string path = folder_ + "/" + link;
      struct stat st{};
      if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
      const std::string target = LinkedFile(path);
      // A link into this same folder needs nothing more: its leftovers were listed above.
      if (target.empty() || FolderOf(target) == folder_) continue;
      FileDescriptor other(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!other.Valid()) continue;
      std::vector<Found> beside;
      {
        std::unique_ptr<DIR, DirCloser> listing(::fdopendir(::dup(other.Get())));
        if (!listing) continue;
        ListFolder(listing.get(), beside, nullptr);
      }
      for (const Found& f : beside) {
        // Only temporaries there, and Leftover keeps to those of the linked file.
        if (!f.Record) Leftover(other.Get(), FolderOf(target), f, NameOf(target));
      }
    }
    for (const auto& [folder, files] : undone_) {
      std::string names;
      for (const std::string& file : files) names += (names.empty() ? "" : ", ") + file;
      report_.Done.push_back("Eine unterbrochene Speicherung in \"" + folder + "\" wurde zurückgenommen: " + names +
                             (files.size() == 1 ? " ist" : " sind") + " wie vor ihr.");
    }
    for (const auto& entry : undone_) SyncFolder(entry.first);
    return std::move(report_);
  }

 private:
  struct Target {
    std::string File;     // the file the entry's staged file becomes
    std::string Staged;   // the staged file's path
    bool Present = false;  // false: replaced before the save ended
    bool InPlace = false;
  };

  // A refused record is kept and its maker stays in blocked_, so its staged files survive too.
  void Refuse(const std::string& record, const std::string& why) {
    report_.Left.push_back("Die Aufzeichnung einer unterbrochenen Speicherung \"" + record + "\" bleibt unberührt: " +
                           why + ". Sie wird nicht ausgeführt; wenn Sie sie nicht kennen, können Sie sie löschen.");
  }

  // What the record at name in the folder says, checked against what a save of this folder makes.
  void Record(int dir, const Found& f) {
    const std::string path = folder_ + "/" + f.Name;
    // Another machine's process cannot be checked from here, so the record and, through blocked_,
    // all of its maker's files stay.
    if (f.Parsed.Maker.Machine != machine_) {
      report_.Left.push_back("Die Aufzeichnung \"" + path +
                             "\" stammt von einer Speicherung auf einem anderen Rechner oder in einem anderen "
                             "Container; sie bleibt unberührt, bis das Modell dort geöffnet wird.");
      blocked_.insert(MakerText(f.Parsed.Maker));
      return;
    }
    // Not blocked, yet Leftover skips this maker's files too, since MakerEnded is false for it.
    if (!MakerEnded(f.Parsed.Maker, machine_)) return;  // a save that still runs
    blocked_.insert(MakerText(f.Parsed.Maker));          // its files stay unless it is finished
    std::string bytes;
    if (const std::string why = ReadRecord(dir, f.Name, bytes); !why.empty()) return Refuse(path, why);
    const auto entries = DecodeRecord(bytes);
    if (!entries) return Refuse(path, "ihr Inhalt ist keine Aufzeichnung dieses Programms");
    std::vector<Target> targets;
    for (const RecordEntry& e : *entries) {
      Target t;
      if (const std::string why = Check(e, f.Parsed, t); !why.empty()) return Refuse(path, why);
      targets.push_back(t);
    }
    // Entries whose staged file is gone were moved into place before the interruption; if any
    // were, the model already mixes the old and the new save.
    const std::size_t replaced_before =
        static_cast<std::size_t>(std::count_if(targets.begin(), targets.end(), [](const Target& t) { return !t.Present; }));
    // mixed picks the message for a model that is neither wholly old nor wholly new.
    const auto failed = [&](const std::string& why, bool mixed) {
      if (mixed) {
        report_.Left.push_back("Das Modell \"" + f.Parsed.File + "\" in \"" + folder_ +
                               "\" ist eine Mischung aus zwei Speicherungen: eine unterbrochene Speicherung konnte "
                               "nicht abgeschlossen werden (" + why +
                               "). Machen Sie den Ordner beschreibbar und öffnen Sie das Modell erneut, bevor Sie es "
                               "speichern.");
      } else {
        report_.Left.push_back("Eine unterbrochene Speicherung des Modells \"" + f.Parsed.File + "\" in \"" + folder_ +
                               "\" konnte nicht abgeschlossen werden (" + why +
                               "); das Modell hat noch die Dateien der Speicherung davor. Machen Sie den Ordner "
                               "beschreibbar und öffnen Sie das Modell erneut, dann wird sie abgeschlossen.");
      }
    };
    std::set<std::string> folders{folder_};
    for (const Target& t : targets) folders.insert(FolderOf(t.File));
    for (const std::string& folder : folders) {
      // All folders are checked before the first rename, so a read-only folder stops the save with
      // nothing changed by this run.
      if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return failed(ErrnoText("kein Schreibrecht für", folder, errno), replaced_before > 0);
      }
    }
    std::size_t done = 0;
    for (const Target& t : targets) {
      if (!t.Present) continue;
      bool ok = false;
      // O_NOFOLLOW refuses a staged name that became a link since Check; the staged file is
      // deleted only after a full copy.
      if (t.InPlace) {
        FileDescriptor staged(::open(t.Staged.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        ok = staged.Valid() && OverwriteInPlace(t.File, staged.Get()) && ::unlink(t.Staged.c_str()) == 0;
      } else {
        ok = ::rename(t.Staged.c_str(), t.File.c_str()) == 0;
      }
      // Stops at the first failure, leaving the record and the block for the next run. For
      // example, one file replaced before the interruption and none here gives replaced_before +
      // done = 1, so the message calls the model mixed.
      if (!ok) return failed(ErrnoText("Fehler beim Ersetzen von", t.File, errno), replaced_before + done > 0);
      ++done;
    }
    // Renames are synced before the record is deleted, so a crash between them leaves the record
    // to be carried out again.
    for (const std::string& folder : folders) SyncFolder(folder);
    if (::unlinkat(dir, f.Name.c_str(), 0) != 0 && errno != ENOENT) {
      report_.Left.push_back(ErrnoText("Fehler beim Löschen von", path, errno));
    }
    SyncFolder(folder_);
    // Lifting the block lets the leftover pass delete this maker's remaining temporary files.
    blocked_.erase(MakerText(f.Parsed.Maker));
    report_.Done.push_back("Die unterbrochene Speicherung des Modells \"" + f.Parsed.File + "\" in \"" + folder_ +
                           "\" wurde abgeschlossen.");
  }

  // Reads a record that is a regular file of the user with one name, of a record's size. Empty,
  // or why it is not read.
  std::string ReadRecord(int dir, const std::string& name, std::string& bytes) const {
    // O_NOFOLLOW turns a link into ELOOP, and O_NONBLOCK keeps a named pipe from blocking the
    // open. The checks below use fstat on what was opened, not the name.
    FileDescriptor fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return errno == ELOOP ? "sie ist eine Verknüpfung" : ErrnoText("sie lässt sich nicht lesen", name, errno);
    struct stat st{};
    if (::fstat(fd.Get(), &st) != 0) return ErrnoText("sie lässt sich nicht lesen", name, errno);
    if (!S_ISREG(st.st_mode)) return "sie ist keine gewöhnliche Datei";
    if (st.st_uid != me_) return "sie gehört dem Benutzer " + UserName(st.st_uid);
    if (st.st_nlink != 1) return "sie hat weitere Namen (feste Verknüpfungen)";
    std::string why;
    if (!ReadOpenFile(fd.Get(), name, bytes, &why, kMaxRecordSize)) return "sie lässt sich nicht lesen: " + why;
    return {};
  }

  // Empty when the entry names what a save of this folder's model by this process makes; t is
  // then what to do. Otherwise why not.
  std::string Check(const RecordEntry& e, const SaveName& record, Target& t) const {
    // For a record of model "Haus", "Haus.GA1" passes, while "Haus2.GA1", "sub/Haus.GA1" and
    // "Haus" do not.
    const std::string model_file = record.File + ExtensionOf(e.Entry);
    if (!IsPlainName(e.Entry) || ExtensionOf(e.Entry).empty() || e.Entry != model_file) {
      return "sie nennt \"" + e.Entry + "\", keine Datei des Modells \"" + record.File + "\" in diesem Ordner";
    }
    const std::string entry = folder_ + "/" + e.Entry;
    struct stat st{};
    t.File = entry;
    if (::lstat(entry.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        t.File = LinkedFile(entry);
        if (t.File.empty()) return "\"" + entry + "\" ist eine Verknüpfung auf nichts";
        if (Upper(ExtensionOf(t.File)) != Upper(ExtensionOf(e.Entry))) {
          return "\"" + entry + "\" ist eine Verknüpfung auf \"" + t.File + "\", eine Datei anderer Art";
        }
        if (::stat(t.File.c_str(), &st) != 0) return ErrnoText("sie nennt", t.File, errno);
      }
      if (!S_ISREG(st.st_mode)) return "\"" + t.File + "\" ist keine gewöhnliche Datei";
    } else if (errno != ENOENT) {
      return ErrnoText("sie nennt", entry, errno);
    }
    // For target "Haus.GA1" and maker m, the staged name must be ".Haus.GA1.tmp<m>_<n>.GA1", named
    // after the resolved target, not the link.
    const auto staged = ParseSaveName(e.Staged, kTempMark);
    if (!IsPlainName(e.Staged) || !staged || staged->File != NameOf(t.File) || !(staged->Maker == record.Maker) ||
        staged->Suffix != ExtensionOf(e.Entry)) {
      return "sie nennt \"" + e.Staged + "\", keine Datei dieser Speicherung von \"" + e.Entry + "\"";
    }
    t.Staged = FolderOf(t.File) + "/" + e.Staged;
    if (::lstat(t.Staged.c_str(), &st) != 0) {
      if (errno != ENOENT) return ErrnoText("sie nennt", t.Staged, errno);
      return {};  // replaced before the save ended
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != me_ || st.st_nlink != 1) {
      return "\"" + t.Staged + "\" ist keine Datei, die eine Speicherung von " + UserName(me_) + " macht";
    }
    t.Present = true;
    // In place only while the target still exists; otherwise the staged file is renamed.
    t.InPlace = e.InPlace && ::access(t.File.c_str(), F_OK) == 0;
    return {};
  }

  // Removes a temporary file that an ended process of this machine made for a file of a model;
  // beside_link names the file a link names when the folder is that file's.
  void Leftover(int dir, const std::string& folder, const Found& f, const std::string& beside_link) {
    const SaveName& p = f.Parsed;
    if (p.Maker.Machine != machine_ || blocked_.count(MakerText(p.Maker)) != 0) return;
    if (f.Record) {
      // A record that was being written: its model is in this folder.
      if (!FileExistsNoCase(folder + "/" + p.File + ".INI")) return;
    } else {
      // A staged file must end in its file's own extension; a single-file temporary has no suffix.
      if (!p.Suffix.empty() && p.Suffix != ExtensionOf(p.File)) return;
      if (!beside_link.empty() && p.File != beside_link) return;
      struct stat file{};
      // Otherwise the temporary must derive from a file of a model kind or from a file that exists
      // in this folder.
      if (beside_link.empty() && !IsModelKind(p.File) && ::fstatat(dir, p.File.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
      }
    }
    struct stat st{};
    if (::fstatat(dir, f.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me_ ||
        st.st_nlink != 1) {
      return;
    }
    if (!MakerEnded(p.Maker, machine_)) return;
    if (::unlinkat(dir, f.Name.c_str(), 0) != 0) {
      // Reported once per folder; a file already gone is no error.
      if (errno != ENOENT && unwritable_.insert(folder).second) {
        report_.Left.push_back(ErrnoText("Reste einer unterbrochenen Speicherung bleiben in", folder, errno));
      }
      return;
    }
    auto& files = undone_[folder];
    if (!f.Record && std::find(files.begin(), files.end(), p.File) == files.end()) files.push_back(p.File);
  }

  std::string folder_;
  std::string machine_;
  uid_t me_;
  std::set<std::string> blocked_;  // makers whose record stays: their files stay too
  // Per folder, the model files whose temporaries were removed, each once, in the order first met.
  std::map<std::string, std::vector<std::string>> undone_;
  std::set<std::string> unwritable_;
  RecoveryReport report_;
};

}  // namespace

// Each call builds a fresh Recovery, so no state carries over from an earlier folder.
RecoveryReport RecoverInterruptedSaves(const std::string& folder) { return Recovery(folder).Run(); }

void RecoverModelFolder(const std::string& model_file) {
  const std::string folder = FolderOf(model_file);
  const ModelLock lock(folder);
  if (lock.Get() == ModelLock::State::Busy) return;  // the save that runs finishes what it finds
  const RecoveryReport report = RecoverInterruptedSaves(folder);
  // With 8 entries in Left, the first five are shown, then "… und 3 weitere.".
  constexpr std::size_t kListed = 5;
  std::string done;
  for (const std::string& line : report.Done) done += (done.empty() ? "" : "\n") + line;
  if (!done.empty()) ShowError(done, mkInformation);
  std::string left;
  for (std::size_t i = 0; i < report.Left.size() && i < kListed; ++i) left += (left.empty() ? "" : "\n") + report.Left[i];
  if (report.Left.size() > kListed) left += "\n… und " + std::to_string(report.Left.size() - kListed) + " weitere.";
  if (!left.empty()) ShowError(left, mkWarning);
}

}  // namespace travon
