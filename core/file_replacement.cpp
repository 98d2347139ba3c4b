#include "core/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "core/error_channel.h"
#include "core/file_lookup.h"
#include "core/file_handles.h"

namespace travon {
namespace {

constexpr std::string_view kTempMark = ".tmp";
constexpr std::string_view kRecordMark = ".commit";

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save replaces: the path itself, or the file a symbolic link names.
std::string ReplacedFile(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (resolved) return resolved.get();
  }
  return path;
}

bool SyncFolder(const std::string& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.Valid() && ::fsync(dir.Get()) == 0;
}

// Puts a file's bytes on the disk; a file the user may not open (its old mode gave the user no
// access) is synced with the rest of its file system.
bool SyncFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Valid()) return ::fsync(fd.Get()) == 0;
  if (errno != EACCES) return false;
  FileDescriptor dir(::open(FolderPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.Valid() && ::syncfs(dir.Get()) == 0;
}

// The start time of a process (clock ticks after boot), 0 when unknown. With the process id it
// names one process: a later process that gets the same id starts later.
unsigned long long ProcessStart(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // After the command: state is field 3, the start time field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return 0;
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

// What names the files of this process: "<pid>.<start time>".
std::string OwnTag() {
  const pid_t pid = ::getpid();
  return std::to_string(pid) + "." + std::to_string(ProcessStart(pid));
}

struct Owner {
  pid_t Pid = 0;
  unsigned long long Start = 0;  // 0: not in the name (names of earlier versions)
};

bool Runs(const Owner& owner) {
  if (::kill(owner.Pid, 0) != 0 && errno == ESRCH) return false;
  if (owner.Start == 0) return true;
  const unsigned long long start = ProcessStart(owner.Pid);
  return start == 0 || start == owner.Start;
}

// Parses "<digits>" at text[pos...]; advances pos.
std::optional<unsigned long long> Digits(std::string_view text, std::size_t& pos) {
  const std::size_t begin = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  if (pos == begin || pos - begin > 19) return std::nullopt;
  return std::strtoull(std::string(text.substr(begin, pos - begin)).c_str(), nullptr, 10);
}

// The owner of a hidden name ".<name><mark><pid>[.<start>]_<n>[<extension>]", if name is one.
std::optional<Owner> OwnerOf(std::string_view name, std::string_view mark) {
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  const std::size_t at = name.rfind(mark);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::size_t pos = at + mark.size();
  Owner owner;
  const auto pid = Digits(name, pos);
  if (!pid || *pid == 0) return std::nullopt;
  owner.Pid = static_cast<pid_t>(*pid);
  if (pos < name.size() && name[pos] == '.') {
    const auto start = Digits(name, ++pos);
    if (!start) return std::nullopt;
    owner.Start = *start;
  }
  if (pos >= name.size() || name[pos] != '_') return std::nullopt;
  if (!Digits(name, ++pos)) return std::nullopt;
  // A staged file ends in its target's extension, which the writers of some files look at.
  if (pos < name.size() && (name[pos] != '.' || name.find('.', pos + 1) != std::string_view::npos)) return std::nullopt;
  return owner;
}

// The staging of an earlier version of the layout editor: ".<model>.saving.<ext>", no owner.
bool IsUnownedStaging(std::string_view name) {
  const std::size_t at = name.rfind(".saving.");
  return name.size() > 1 && name[0] == '.' && at != std::string_view::npos && at > 0 &&
         at + 8 < name.size() && name.find('.', at + 8) == std::string_view::npos;
}

// Creates "<folder>/<stem><mark><tag>_<n><suffix>" with a free n; the descriptor, path set.
int CreateUnique(const std::string& folder, const std::string& stem, std::string_view mark, const std::string& tag,
                 mode_t mode, std::string& path, const std::string& suffix = {}) {
  for (int n = 0; n < 10000; ++n) {
    path = folder + "/" + stem + std::string(mark) + tag + "_" + std::to_string(n) + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives a new file the mode, group and owner of the old one where the process may set them.
// What cannot be kept does not widen access: without the group no group bits, without the owner
// the saving user gets no more than the old file gave it.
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

// Creates an empty file for a save of target, beside it, with target's attributes (those of
// like when given); its name ends in suffix. The descriptor; path set.
int CreateReplacement(const std::string& target, const std::string& like, std::string& path,
                      const std::string& suffix = {}) {
  struct stat old{};
  const bool has_old = ::stat((like.empty() ? target : like).c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // Private while it is written when there is an old file whose attributes it takes over.
  FileDescriptor fd(
      CreateUnique(FolderPart(target), "." + NamePart(target), kTempMark, OwnTag(), has_old ? 0600 : 0666, path, suffix));
  if (!fd.Valid()) return -1;
  if (has_old && !TakeOverAttributes(fd.Get(), old)) {
    const int err = errno;
    fd.Close();
    ::unlink(path.c_str());
    errno = err;
    return -1;
  }
  return fd.Release();
}

// Renames the staged files a record lists over their targets (those still there; the others were
// renamed before the process ended) and removes the record. Empty, or why not.
std::string FinishRecord(const std::string& record) {
  std::string bytes, error;
  if (!ReadWholeFile(record, bytes, &error)) return error;
  std::vector<std::string> fields;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t end = bytes.find('\0', pos);
    if (end == std::string::npos) break;
    fields.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  const std::string damaged = "Unbekannter Inhalt in \"" + record + "\"";
  if (fields.size() % 2 != 0) return damaged;
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    if (!OwnerOf(NamePart(fields[i]), kTempMark) || fields[i + 1].empty()) return damaged;
  }
  std::set<std::string> folders;
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    struct stat st{};
    if (::lstat(fields[i].c_str(), &st) != 0) continue;
    if (::rename(fields[i].c_str(), fields[i + 1].c_str()) != 0) return ErrnoText("Fehler beim Ersetzen von", fields[i + 1], errno);
    folders.insert(FolderPart(fields[i + 1]));
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  if (::unlink(record.c_str()) != 0 && errno != ENOENT) return ErrnoText("Fehler beim Löschen von", record, errno);
  return {};
}

}  // namespace

bool ReplaceFileWith(const std::string& path, const std::function<bool(int fd)>& write, std::string* error,
                     const std::string& attributes_from) {
  if (path.empty() || path.back() == '/') {
    SetError(error, "Kein Dateiname angegeben");
    return false;
  }
  const std::string target = ReplacedFile(path);
  const std::string folder = FolderPart(target);
  // What a process that no longer runs left here goes first (its finished save included).
  RecoverInterruptedSaves(folder);
  if (FolderPart(path) != folder) RecoverInterruptedSaves(FolderPart(path));

  std::string temp;
  FileDescriptor fd(CreateReplacement(target, attributes_from, temp));
  if (!fd.Valid()) {
    SetError(error, ErrnoText("Fehler beim Schreiben von", path, errno));
    return false;
  }
  const auto fail = [&](const char* what) {
    const int err = errno;
    fd.Close();
    ::unlink(temp.c_str());
    SetError(error, ErrnoText(what, path, err));
    return false;
  };
  bool written = false;
  try {
    written = write(fd.Get());
  } catch (...) {
    fd.Close();
    ::unlink(temp.c_str());  // nothing of a failed write stays beside the target
    throw;
  }
  if (!written) return fail("Fehler beim Schreiben von");
  if (::fsync(fd.Get()) != 0) return fail("Fehler beim Schreiben von");
  if (fd.Close() != 0) return fail("Fehler beim Schreiben von");
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("Fehler beim Ersetzen von");
  SyncFolder(folder);
  return true;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error,
                 const std::string& attributes_from) {
  return ReplaceFileWith(path, [bytes](int fd) { return WriteAllToDescriptor(fd, bytes); }, error, attributes_from);
}

std::string RecoverInterruptedSaves(const std::string& folder) {
  std::vector<std::string> records, leftovers;
  {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return {};
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (const auto owner = OwnerOf(name, kRecordMark); owner) {
        if (!Runs(*owner)) records.push_back(folder + "/" + std::string(name));
      } else if (const auto temp_owner = OwnerOf(name, kTempMark)) {
        if (!Runs(*temp_owner)) leftovers.push_back(folder + "/" + std::string(name));
      } else if (IsUnownedStaging(name)) {
        leftovers.push_back(folder + "/" + std::string(name));
      }
    }
  }
  if (records.empty() && leftovers.empty()) return {};
  if (::access(folder.c_str(), W_OK) != 0) {
    return ErrnoText("Reste einer unterbrochenen Speicherung bleiben in", folder, errno);
  }
  // The records first: the files they list are renamed, not removed.
  std::sort(records.begin(), records.end());
  std::string report;
  for (const std::string& record : records) {
    const std::string problem = FinishRecord(record);
    if (!problem.empty()) report += (report.empty() ? "" : "\n") + problem;
  }
  // A record that could not be finished keeps its files for the next attempt.
  if (!report.empty()) return report;
  for (const std::string& leftover : leftovers) {
    if (::unlink(leftover.c_str()) != 0 && errno != ENOENT) {
      report += (report.empty() ? "" : "\n") + ErrnoText("Fehler beim Löschen von", leftover, errno);
    }
  }
  SyncFolder(folder);
  return report;
}

void RecoverModelFolder(const std::string& model_file) {
  const std::string report = RecoverInterruptedSaves(FolderPart(model_file));
  if (!report.empty()) ShowError(report, mkWarning);
}

StagedSave::StagedSave(const std::string& main_file) : folder_(FolderPart(main_file)) {
  const std::string name = NamePart(main_file);
  const std::size_t dot = name.rfind('.');
  base_ = "." + (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
  RecoverInterruptedSaves(folder_);
}

StagedSave::~StagedSave() {
  for (const Entry& e : entries_) ::unlink(e.Staged.c_str());
}

std::string StagedSave::Stage(const std::string& path, std::string* error) {
  const std::string target = ReplacedFile(path);
  const std::string name = NamePart(target);
  const std::size_t dot = name.rfind('.');
  std::string staged;
  FileDescriptor fd(CreateReplacement(target, {}, staged, dot == std::string::npos || dot == 0 ? "" : name.substr(dot)));
  if (!fd.Valid()) {
    SetError(error, ErrnoText("Fehler beim Schreiben von", path, errno));
    return {};
  }
  entries_.push_back({staged, target});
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
  std::string record;
  for (const Entry& e : entries_) {
    if (!SyncFile(e.Staged)) return fail(e.Target, "Fehler beim Schreiben");
    folders.insert(FolderPart(e.Target));
    record += e.Staged + '\0' + e.Target + '\0';
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  if (hook) hook(Point::Staged, 0);

  // The commit point: the record appears whole under its name, or not at all.
  const std::string tag = OwnTag();
  std::string record_temp;
  {
    FileDescriptor fd(CreateUnique(folder_, base_, kTempMark, tag, 0600, record_temp));
    if (!fd.Valid()) return fail(folder_, "Fehler beim Schreiben");
    if (!WriteAllToDescriptor(fd.Get(), record) || ::fsync(fd.Get()) != 0 || fd.Close() != 0) {
      const int err = errno;
      ::unlink(record_temp.c_str());
      errno = err;
      return fail(folder_, "Fehler beim Schreiben");
    }
  }
  const std::string record_file =
      folder_ + "/" + base_ + std::string(kRecordMark) + record_temp.substr(record_temp.rfind(kTempMark) + kTempMark.size());
  if (::rename(record_temp.c_str(), record_file.c_str()) != 0) {
    const int err = errno;
    ::unlink(record_temp.c_str());
    errno = err;
    return fail(folder_, "Fehler beim Schreiben");
  }
  SyncFolder(folder_);
  if (hook) hook(Point::Recorded, 0);

  // Past the commit point every file is renamed, also when one of them fails.
  std::size_t renamed = 0;
  bool all_renamed = true;
  for (const Entry& e : entries_) {
    if (::rename(e.Staged.c_str(), e.Target.c_str()) != 0) {
      if (all_renamed) {
        all_renamed = false;
        failed = e.Target;
        error = std::strerror(errno);
      }
      ::unlink(e.Staged.c_str());
      continue;
    }
    if (hook) hook(Point::Renamed, ++renamed);
  }
  entries_.clear();
  for (const std::string& folder : folders) SyncFolder(folder);
  ::unlink(record_file.c_str());
  SyncFolder(folder_);
  return all_renamed;
}

}  // namespace travon
