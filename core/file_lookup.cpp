/*
 * Finds files without regard to case, reads whole files within a size limit, and writes files by
 * replacement. It also locates the executable's folder and the user's data folder. FindFileNoCase
 * is the base of the other no-case helpers: it keeps a path that exists, and otherwise takes a
 * matching name from the parent folder's listing. ReadWholeFile makes sure the path is a regular
 * file both before and after opening, then ReadOpenFile reads it in 64 KiB pieces.
 */
#include "core/file_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/conversions.h"
#include "core/file_handles.h"
#include "core/file_replacement.h"

namespace travon {
namespace {

// This uses lstat, so a link counts as existing even when its target is missing.
bool Exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Creates each prefix up to every slash in turn: "/a/b" tries "/a" and then "/a/b". The search
// starts at index 1, so a leading slash never yields an empty part. Existing parts are accepted,
// and success means the whole path is a folder.
bool MakeFolders(const std::string& path) {
  std::size_t pos = 0;
  while (true) {
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a file that is not a regular one is, for the report; after "auf" when linked.
std::string FileKindText(mode_t mode, bool linked) {
  if (S_ISFIFO(mode)) return "eine benannte Pipe";
  if (S_ISDIR(mode)) return linked ? "einen Ordner" : "ein Ordner";
  if (S_ISCHR(mode)) return "ein zeichenorientiertes Gerät";
  if (S_ISBLK(mode)) return "ein blockorientiertes Gerät";
  if (S_ISSOCK(mode)) return linked ? "einen Socket" : "ein Socket";
  return "eine Datei unbekannter Art";
}

// The mode comes from stat and describes the target, while lstat tells whether the path itself is
// a link. A link to a folder therefore reads "ein Verweis auf einen Ordner".
std::string NotRegularText(const std::string& path, mode_t mode) {
  struct stat link{};
  const bool linked = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  return "\"" + path + "\" ist keine gewöhnliche Datei (" + (linked ? "ein Verweis auf " : "") +
         FileKindText(mode, linked) + ")";
}

std::string TooLargeText(const std::string& path, std::uint64_t size, std::uint64_t limit) {
  return "\"" + path + "\" ist zu groß (" + std::to_string(size) + " Bytes, gelesen werden höchstens " +
         std::to_string(limit) + " Bytes)";
}

}  // namespace

std::string FindFileNoCase(const std::string& path) {
  // Paths ending in a slash, and paths that already exist, come back as given.
  if (path.empty() || path.back() == '/' || Exists(path)) return path;
  const std::size_t slash = path.rfind('/');
  // "x.ini" searches ".", "/x.ini" searches "/", and "a/x.ini" searches "a" and keeps "a/" as the
  // prefix.
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return path;

  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return path;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (SameTextAscii(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  if (matches.empty()) return path;
  // Several spellings of one name: take the same one every time.
  std::sort(matches.begin(), matches.end());
  return prefix + matches.front();
}

bool FileExistsNoCase(const std::string& path) {
  if (path.empty()) return false;
  return Exists(FindFileNoCase(path));
}

bool SameFileNoCase(const std::string& a, const std::string& b) {
  const std::string found_a = FindFileNoCase(a), found_b = FindFileNoCase(b);
  std::error_code error;
  // Here both paths exist and are the same file, even through links or different spellings.
  if (std::filesystem::equivalent(found_a, found_b, error)) return true;
  // Not both existing: compare the names as far as the folders resolve.
  std::error_code error_a, error_b;
  const auto canonical_a = std::filesystem::weakly_canonical(found_a, error_a);
  const auto canonical_b = std::filesystem::weakly_canonical(found_b, error_b);
  // When either path cannot be resolved, the found texts are compared as they are.
  if (error_a || error_b) return found_a == found_b;
  return canonical_a == canonical_b;
}

// Only a dot after the last slash starts an extension. With ".INI", "a/c.txt" becomes "a/c.INI"
// and "a.b/c" becomes "a.b/c.INI".
std::string ChangeFileExtNoCase(const std::string& path, std::string_view ext) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  std::string changed = path;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) changed.erase(dot);
  changed += ext;
  return FindFileNoCase(changed);
}

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried. A write of zero bytes counts as a failure, so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, std::uint64_t limit) {
  // Cleared first, so a failure never leaves bytes from an earlier read.
  bytes.clear();
  if (path.empty()) {
    SetError(error, "Kein Dateiname angegeben");
    return false;
  }
  // Looked at before it is opened: opening a device may already act on it.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    SetError(error, ErrnoText("Fehler beim Öffnen von", path, errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, NotRegularText(path, st.st_mode));
    return false;
  }
  // Without O_NONBLOCK a named pipe put there meanwhile would wait for a writer in open().
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) {
    SetError(error, ErrnoText("Fehler beim Öffnen von", path, errno));
    return false;
  }
  // Checked again on the descriptor, because the path may have been replaced between stat and
  // open.
  if (::fstat(fd.Get(), &st) != 0) {
    SetError(error, ErrnoText("Fehler beim Lesen von", path, errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, NotRegularText(path, st.st_mode));
    return false;
  }
  return ReadOpenFile(fd.Get(), path, bytes, error, limit);
}

bool ReadOpenFile(int fd, const std::string& path, std::string& bytes, std::string* error, std::uint64_t limit) {
  bytes.clear();
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    SetError(error, ErrnoText("Fehler beim Lesen von", path, errno));
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    SetError(error, TooLargeText(path, static_cast<std::uint64_t>(st.st_size), limit));
    return false;
  }
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    // A file that grows while it is read is read up to one byte past the limit, no further.
    const std::uint64_t room = limit + 1 - bytes.size();
    const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, room)));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, ErrnoText("Fehler beim Lesen von", path, errno));
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) {
      SetError(error, TooLargeText(path, bytes.size(), limit));
      bytes.clear();
      bytes.shrink_to_fit();
      return false;
    }
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  // The lambda holds only a view of bytes, which stays valid for the whole call.
  return WriteFileAtomicallyWith(path, [bytes](int fd) { return WriteAllToDescriptor(fd, bytes); }, error);
}

bool WriteFileAtomicallyWith(const std::string& path, const std::function<bool(int fd)>& write, std::string* error) {
  return ReplaceFileWith(path, write, error);
}

// readlink does not end the text with a zero, so only n bytes are taken. "/usr/bin/tool" gives
// "/usr/bin", "/tool" gives "/", and a failed readlink gives ".".
std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string exe(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string UserDataFolder() {
  std::string data;
  // Only absolute values count; otherwise HOME is tried, then the password entry.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    data = xdg;
  } else {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') {
      home = env;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
      home = pw->pw_dir;
    }
    // Without any home folder the result is empty, and BesideProgramFolder then keeps the
    // executable's folder.
    if (home.empty()) return "";
    data = home + "/.local/share";
  }
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  const std::string folder = data + "/Travon";
  // The folder name is returned whether or not it could be created.
  MakeFolders(folder);
  return folder;
}

std::string BesideProgramFolder() {
  const std::string exe_folder = ExecutableFolder();
  // access checks the rights of the real user.
  if (::access(exe_folder.c_str(), W_OK) == 0) return exe_folder;
  const std::string data = UserDataFolder();
  return data.empty() ? exe_folder : data;
}

}  // namespace travon
