/*
 * Works out how a save replaces a model file and provides the path and sync helpers that the save
 * and recovery code share. ResolveSaveTarget follows a link to the file it names and refuses
 * anything that cannot be written. It also sets InPlace when a renamed new file would lose the old
 * one's owner, group or access list. OverwriteInPlace is the matching way to replace the contents
 * while the file itself stays.
 */
#include "core/save_target.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/account_names.h"
#include "core/file_handles.h"
#include "core/file_lookup.h"

namespace travon {
namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool InOwnGroups(gid_t gid) {
  if (gid == ::getegid()) return true;
  // The first call only counts the supplementary groups; the second fills them in.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "ein Ordner";
  if (S_ISFIFO(mode)) return "eine benannte Pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "ein Gerät";
  if (S_ISSOCK(mode)) return "ein Socket";
  return "keine gewöhnliche Datei";
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // For example, "a/b.INI" gives "a", "/b.INI" gives "/" and "b.INI" gives ".".
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SyncFolder(const std::string& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // fsync on the folder makes renames and deletions in it durable.
  return dir.Valid() && ::fsync(dir.Get()) == 0;
}

std::string ExtensionOf(const std::string& name) {
  const std::string own = NameOf(name);
  const std::size_t dot = own.rfind('.');
  // Taken from the last component only: "Haus.GA1" gives ".GA1", while ".profile" and "a.b/c" give
  // nothing.
  return dot == std::string::npos || dot == 0 ? std::string() : own.substr(dot);
}

std::optional<SaveTarget> ResolveSaveTarget(const std::string& path, std::string* error) {
  SaveTarget target;
  target.File = path;
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing file is no error: the save creates it at the given path.
    if (errno == ENOENT) return target;
    SetError(error, ErrnoText("Fehler beim Schreiben von", path, errno));
    return std::nullopt;
  }
  if (S_ISLNK(st.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
      SetError(error, "\"" + path + "\" ist eine Verknüpfung auf eine Datei, die es nicht gibt; nichts wurde gespeichert");
      return std::nullopt;
    }
    target.File = resolved.get();
    // Extensions are compared ignoring case, so a link "Haus.ini" may name "Haus.INI".
    if (!SameNoCase(ExtensionOf(path), ExtensionOf(target.File))) {
      SetError(error, "\"" + path + "\" ist eine Verknüpfung auf \"" + target.File +
                          "\", eine Datei anderer Art; sie wird nicht überschrieben, nichts wurde gespeichert");
      return std::nullopt;
    }
    if (::stat(target.File.c_str(), &st) != 0) {
      SetError(error, ErrnoText("Fehler beim Schreiben von", target.File, errno));
      return std::nullopt;
    }
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, "\"" + target.File + "\" ist " + KindOf(st.st_mode) + "; nichts wurde gespeichert");
    return std::nullopt;
  }
  // AT_EACCESS checks with the effective ids, the same ones the write itself uses.
  if (::faccessat(AT_FDCWD, target.File.c_str(), W_OK, AT_EACCESS) != 0) {
    if (errno == EACCES || errno == EPERM) {
      SetError(error, "\"" + target.File + "\" gehört " + UserName(st.st_uid) + " und darf von " +
                          UserName(::geteuid()) + " nicht geschrieben werden; nichts wurde gespeichert");
    } else {
      SetError(error, ErrnoText("Fehler beim Schreiben von", target.File, errno));
    }
    return std::nullopt;
  }
  target.Exists = true;
  target.Old = st;
  // A new file belongs to the saving user: it keeps the old one's owner and group only where the
  // old owner is the user and the group one the user may give it (or root saves).
  const bool root = ::geteuid() == 0;
  const bool owner_kept = root || st.st_uid == ::geteuid();
  const bool group_kept = root || InOwnGroups(st.st_gid);
  // An access list names more users and groups than a new file would be given.
  const bool access_list = ::getxattr(target.File.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
  // For example, a group-writable file of another user gives owner_kept false, so its bytes are
  // overwritten and it keeps its owner.
  target.InPlace = !(owner_kept && group_kept) || access_list;
  return target;
}

bool OverwriteInPlace(const std::string& target, int from) {
  struct stat src{};
  // Copying starts from the source's first byte, wherever its offset stood.
  if (::fstat(from, &src) != 0 || ::lseek(from, 0, SEEK_SET) != 0) return false;
  // There is no O_TRUNC, so the old bytes stay until they are overwritten; O_NONBLOCK keeps a
  // named pipe from blocking before the type check.
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return false;
  struct stat st{};
  if (::fstat(fd.Get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  // Claimed first: a full disk stops the save before a byte of the old content is gone.
  if (src.st_size > 0) {
    // posix_fallocate returns its error instead of setting errno; file systems without it give
    // EOPNOTSUPP or EINVAL, and the copy goes on.
    const int rc = ::posix_fallocate(fd.Get(), 0, src.st_size);
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) {
      errno = rc;
      return false;
    }
  }
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAllToDescriptor(fd.Get(), std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
  }
  // Truncation cuts any old tail: with 10000 old bytes and 4000 new ones, everything from byte
  // 4000 on is dropped.
  if (::ftruncate(fd.Get(), src.st_size) != 0 || ::fsync(fd.Get()) != 0) return false;
  // A failed close can report a late write error.
  return fd.Close() == 0;
}

}  // namespace travon
