#include "core/file_replacement.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "core/commit_record.h"
#include "core/error_channel.h"
#include "core/file_handles.h"
#include "core/file_lookup.h"
#include "core/save_target.h"

namespace travon {
namespace {

// Puts a file's bytes on the disk; a file the user may not open (its old mode gave the user no
// access) is synced with the rest of its file system.
bool SyncFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Valid()) return ::fsync(fd.Get()) == 0;
  if (errno != EACCES) return false;
  FileDescriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.Valid() && ::syncfs(dir.Get()) == 0;
}

// Creates "<folder>/<stem><mark><maker>_<n><suffix>" with a free n; the descriptor, path set.
int CreateUnique(const std::string& folder, const std::string& stem, std::string_view mark, const SaveMaker& maker,
                 mode_t mode, std::string& path, const std::string& suffix = {}) {
  const std::string tag = MakerText(maker);
  for (int n = 0; n < 10000; ++n) {
    path = folder + "/" + stem + std::string(mark) + tag + "_" + std::to_string(n) + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives a new file the mode, group and owner of the old one where the process may set them (for a
// replaced file the save made sure it may). What cannot be kept does not widen access: without the
// group no group bits, without the owner the saving user gets no more than the old file gave it.
bool TakeOverAttributes(int fd, const struct stat& old) {
  const bool owner_kept = old.st_uid == ::geteuid() || ::fchown(fd, old.st_uid, static_cast<gid_t>(-1)) == 0;
  struct stat now{};
  const bool group_kept = (::fstat(fd, &now) == 0 && now.st_gid == old.st_gid) ||
                          ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  mode_t mode = old.st_mode & 07777;
  if (!group_kept) mode &= ~(S_IRWXG | S_ISGID);
  if (!owner_kept) {
    const mode_t had = group_kept ? (old.st_mode >> 3) & 7 : old.st_mode & 7;
    mode = (mode & ~(S_IRWXU | S_ISUID)) | (had << 6);
  }
  return ::fchmod(fd, mode) == 0;
}

// Creates an empty file for a save of target beside it: with the attributes of like (a replaced
// file), or private (content that is copied into the target in place). The descriptor; path set.
int CreateBeside(const std::string& target, const struct stat* like, const SaveMaker& maker, std::string& path,
                 const std::string& suffix = {}) {
  // Private while it is written when there is an old file whose attributes it takes over.
  FileDescriptor fd(CreateUnique(FolderOf(target), "." + NameOf(target), kTempMark, maker, like ? 0600 : 0666, path,
                                 suffix));
  if (!fd.Valid()) return -1;
  if (like && !TakeOverAttributes(fd.Get(), *like)) {
    const int err = errno;
    fd.Close();
    ::unlink(path.c_str());
    errno = err;
    return -1;
  }
  return fd.Release();
}

// True when path names a file that this process (me) staged and has not committed.
bool IsOwnStagedFile(const std::string& path, const SaveMaker& me) {
  const auto name = ParseSaveName(NameOf(path), kTempMark);
  if (!name || name->Suffix.empty() || !(name->Maker == me)) return false;
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == ::geteuid() || ::geteuid() == 0);
}

// Writes the file this process staged: it is new and the save's own.
bool WriteStagedFile(const std::string& path, const std::function<bool(int fd)>& write, std::string* error) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid() || !write(fd.Get()) || fd.Close() != 0) {
    SetError(error, ErrnoText("Fehler beim Schreiben von", path, errno));
    return false;
  }
  return true;
}

}  // namespace

bool ReplaceFileWith(const std::string& path, const std::function<bool(int fd)>& write, std::string* error,
                     const std::string& attributes_from) {
  if (path.empty() || path.back() == '/') {
    SetError(error, "Kein Dateiname angegeben");
    return false;
  }
  const SaveMaker me = ThisProcess();
  if (IsOwnStagedFile(path, me)) return WriteStagedFile(path, write, error);
  const ModelLock lock(FolderOf(path));
  if (lock.Get() == ModelLock::State::Busy) {
    SetError(error, "\"" + path + "\" wird nicht gespeichert: " + lock.Why());
    return false;
  }
  const auto target = ResolveSaveTarget(path, error);
  if (!target) return false;
  const std::string folder = FolderOf(target->File);
  // What a process that no longer runs left here goes first (its finished save included; beside
  // the file a link names too).
  RecoverInterruptedSaves(FolderOf(path));

  struct stat like = target->Old;
  if (!attributes_from.empty()) {
    struct stat from{};
    if (::stat(attributes_from.c_str(), &from) == 0 && S_ISREG(from.st_mode)) like = from;
  }
  const bool has_like = target->Exists || !attributes_from.empty();
  std::string temp;
  // Content overwritten in place is first written where nobody sees it: a failed write changes nothing.
  FileDescriptor fd(target->InPlace ? ::memfd_create("travon-save", MFD_CLOEXEC)
                                    : CreateBeside(target->File, has_like && like.st_mode ? &like : nullptr, me, temp));
  if (!fd.Valid()) {
    SetError(error, ErrnoText("Fehler beim Schreiben von", path, errno));
    return false;
  }
  const auto fail = [&](const char* what) {
    const int err = errno;
    fd.Close();
    if (!temp.empty()) ::unlink(temp.c_str());
    SetError(error, ErrnoText(what, path, err));
    return false;
  };
  bool written = false;
  try {
    written = write(fd.Get());
  } catch (...) {
    fd.Close();
    if (!temp.empty()) ::unlink(temp.c_str());  // nothing of a failed write stays beside the target
    throw;
  }
  if (!written) return fail("Fehler beim Schreiben von");
  if (target->InPlace) {
    if (!OverwriteInPlace(target->File, fd.Get())) return fail("Fehler beim Schreiben von");
    return true;
  }
  if (::fsync(fd.Get()) != 0) return fail("Fehler beim Schreiben von");
  if (fd.Close() != 0) return fail("Fehler beim Schreiben von");
  if (::rename(temp.c_str(), target->File.c_str()) != 0) return fail("Fehler beim Ersetzen von");
  SyncFolder(folder);
  return true;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error,
                 const std::string& attributes_from) {
  return ReplaceFileWith(path, [bytes](int fd) { return WriteAllToDescriptor(fd, bytes); }, error, attributes_from);
}

StagedSave::StagedSave(const std::string& main_file)
    : folder_(FolderOf(main_file)), lock_(folder_), maker_(ThisProcess()) {
  const std::string name = NameOf(main_file);
  const std::size_t dot = name.rfind('.');
  base_ = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (lock_.Get() != ModelLock::State::Busy) RecoverInterruptedSaves(folder_);
}

StagedSave::~StagedSave() {
  for (const Entry& e : entries_) ::unlink(e.Staged.c_str());
}

std::optional<SaveTarget> StagedSave::Target(const std::string& path, std::string* error) const {
  if (lock_.Get() == ModelLock::State::Busy) {
    SetError(error, lock_.Why());
    return std::nullopt;
  }
  if (FolderOf(path) != folder_) {
    SetError(error, "\"" + path + "\" liegt nicht im Ordner des Modells \"" + folder_ + "\"");
    return std::nullopt;
  }
  return ResolveSaveTarget(path, error);
}

std::string StagedSave::Refusal(const std::string& path) const {
  std::string error;
  return Target(path, &error) ? std::string() : error;
}

std::string StagedSave::Stage(const std::string& path, std::string* error) {
  const auto target = Target(path, error);
  if (!target) return {};
  std::string staged;
  FileDescriptor fd(CreateBeside(target->File, target->Exists && !target->InPlace ? &target->Old : nullptr, maker_,
                                 staged, ExtensionOf(path)));
  if (!fd.Valid()) {
    SetError(error, ErrnoText("Fehler beim Schreiben von", path, errno));
    return {};
  }
  if (target->InPlace && ::fchmod(fd.Get(), 0600) != 0) {
    SetError(error, ErrnoText("Fehler beim Schreiben von", path, errno));
    ::unlink(staged.c_str());
    return {};
  }
  entries_.push_back({staged, target->File, NameOf(path), target->InPlace});
  return staged;
}

void StagedSave::DropLast() {
  ::unlink(entries_.back().Staged.c_str());
  entries_.pop_back();
}

bool StagedSave::Commit(std::string& failed, std::string& error, const Hook& hook) {
  const auto fail = [&](const std::string& file, const char* what) {
    failed = file;
    error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  if (entries_.empty()) return true;
  // Every staged file is on the disk before the record says they are complete.
  std::set<std::string> folders;
  std::vector<RecordEntry> record;
  for (const Entry& e : entries_) {
    if (!SyncFile(e.Staged)) return fail(e.Target, "Fehler beim Schreiben");
    folders.insert(FolderOf(e.Target));
    record.push_back({e.InPlace, NameOf(e.Staged), e.Name});
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  if (hook) hook(Point::Staged, 0);

  // The commit point: the record appears whole under its name, or not at all.
  std::string draft;
  {
    FileDescriptor fd(CreateUnique(folder_, "." + base_, kRecordMark, maker_, 0600, draft, std::string(kRecordDraft)));
    if (!fd.Valid()) return fail(folder_, "Fehler beim Schreiben");
    if (!WriteAllToDescriptor(fd.Get(), EncodeRecord(record)) || ::fsync(fd.Get()) != 0 || fd.Close() != 0) {
      const int err = errno;
      ::unlink(draft.c_str());
      errno = err;
      return fail(folder_, "Fehler beim Schreiben");
    }
  }
  const std::string record_file = draft.substr(0, draft.size() - kRecordDraft.size());
  if (::rename(draft.c_str(), record_file.c_str()) != 0) {
    const int err = errno;
    ::unlink(draft.c_str());
    errno = err;
    return fail(folder_, "Fehler beim Schreiben");
  }
  SyncFolder(folder_);
  if (hook) hook(Point::Recorded, 0);

  // Past the commit point every file is replaced, also when one of them fails.
  std::size_t renamed = 0;
  bool all_renamed = true;
  for (const Entry& e : entries_) {
    bool done = false;
    if (e.InPlace) {
      FileDescriptor staged(::open(e.Staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      done = staged.Valid() && OverwriteInPlace(e.Target, staged.Get());
    } else {
      done = ::rename(e.Staged.c_str(), e.Target.c_str()) == 0;
    }
    if (!done) {
      if (all_renamed) {
        all_renamed = false;
        failed = e.Target;
        error = std::strerror(errno);
      }
      continue;  // the record stays: the next open tries again
    }
    if (e.InPlace) ::unlink(e.Staged.c_str());
    if (hook) hook(Point::Renamed, ++renamed);
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  if (all_renamed) {
    entries_.clear();
    ::unlink(record_file.c_str());
    SyncFolder(folder_);
  } else {
    // What is not done stays staged under the record, for the next open to finish.
    entries_.clear();
  }
  return all_renamed;
}

}  // namespace travon
