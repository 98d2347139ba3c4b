/*
 * Registers running card simulators as locked entry files in runtime folders, and reads them back
 * for the port list. A simulator holds SimulatorLinkLock on its link's folder while it sets up;
 * SimulatorRegistration then writes an entry under a temporary name, locks it and renames it to
 * end in .sim. Readers open each .sim entry without following links, keep it only while someone
 * holds its lock, parse its three lines and offer the link only while it still leads to the
 * terminal named. Registration removes entries whose lock nobody holds.
 */
#include "bus/simulator_links.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "bus/device_number.h"
#include "core/runtime_folder.h"

namespace travon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEntryEnd = ".sim";

bool IsEntryName(const std::string& name) {
  const std::size_t n = std::strlen(kEntryEnd);
  // The name must be longer than ".sim", so a file called just ".sim" is no entry.
  return name.size() > n && name.compare(name.size() - n, n, kEntryEnd) == 0;
}

// The entry files of the folder, by name.
std::vector<std::string> EntryFiles(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsEntryName(it->path().filename().string())) entries.push_back(it->path().string());
  }
  // Sorted by full path, which within one folder is by name.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Opens an entry file (never through a link); -1 when it is gone or not a plain file.
int OpenEntry(const std::string& entry) {
  // O_NONBLOCK keeps the open from waiting on something that is not a plain file under an entry
  // name; fstat then rejects it.
  const int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the simulator of an open entry still holds its lock.
bool Held(int fd) {
  // A shared lock can be taken only when nobody holds an exclusive one, and it is dropped at once;
  // EWOULDBLOCK means the simulator still holds its lock, and any other error counts as not held.
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 8192) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried; a write of 0 bytes or any other error throws.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("cannot write the simulator's entry: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

// The link's path made absolute, with "." and ".." resolved by name; empty when that fails.
std::string AbsoluteLink(const std::string& link) {
  std::error_code ec;
  // lexically_normal resolves ".." by name without following links, so "/a/link/.." becomes "/a".
  const std::string path = fs::absolute(link, ec).lexically_normal().string();
  return ec ? std::string() : path;
}

// Whether `path` leads to the terminal `device` now.
bool LeadsTo(const std::string& path, dev_t device) {
  struct stat st {};
  // stat follows the link; only a character device with the same device number counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// An entry's three lines; nullopt when it is not complete.
std::optional<RunningSimulator> ParseEntry(const std::string& text) {
  std::istringstream lines(text);
  std::string link, device, pid;
  // Fewer than three lines, or an empty link, counts as incomplete; lines after the third are
  // ignored.
  if (!std::getline(lines, link) || !std::getline(lines, device) || !std::getline(lines, pid) || link.empty()) {
    return std::nullopt;
  }
  const std::optional<dev_t> number = ParseDeviceNumber(device);
  long pid_number = 0;
  std::istringstream pid_text(pid);
  // The pid must be a positive number; >> stops at the first character that is not part of the
  // number, so "12x" gives 12.
  if (!number || !(pid_text >> pid_number) || pid_number <= 0) return std::nullopt;
  return RunningSimulator{link, *number, static_cast<pid_t>(pid_number)};
}

// Removes the entries of simulators that have ended (taking a lock nobody holds).
void RemoveEnded(const std::string& folder) {
  for (const std::string& entry : EntryFiles(folder)) {
    const int fd = OpenEntry(entry);
    if (fd < 0) continue;
    // The exclusive lock succeeds only when the simulator's lock is gone, so only ended entries
    // are unlinked; close releases the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entry.c_str());
    ::close(fd);
  }
}

}  // namespace

SimulatorLinkLock::SimulatorLinkLock(const std::string& link,
                                     const std::function<void(const std::string& folder)>& waiting,
                                     std::chrono::milliseconds bound) {
  const std::string path = AbsoluteLink(link);
  // The folder comes from the absolute path, or from the link as given when that fails; a bare
  // name has an empty parent, and the current folder is locked.
  const std::string folder = fs::path(path.empty() ? link : path).parent_path().string();
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool told = false;
  // Non-blocking attempts every 10 ms until the deadline, so the wait can end; `waiting` is called
  // only on the first EWOULDBLOCK.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
      if (!told && waiting) waiting(folder);
      told = true;
      ::usleep(10000);
      continue;
    }
    ::close(fd_);
    fd_ = -1;
    // Only a timeout throws; any other error leaves no lock taken and fd_ at -1.
    if (error == EWOULDBLOCK) throw std::runtime_error(folder + " stays locked by another program");
    return;  // no lock on this file system
  }
}

SimulatorLinkLock::~SimulatorLinkLock() {
  // Closing the descriptor releases the lock on the folder.
  if (fd_ >= 0) ::close(fd_);
}

SimulatorRegistration::SimulatorRegistration(const std::string& folder, const std::string& link,
                                             const std::string& terminal) {
  const std::string problem = RuntimeFolderProblem(folder);
  if (!problem.empty()) throw std::runtime_error(problem);
  // Entries of ended simulators are removed before a new one is added, so the folder does not
  // collect them.
  RemoveEnded(folder);
  const std::string path = AbsoluteLink(link);
  if (path.empty()) throw std::runtime_error("cannot register " + link + ": no such folder");
  struct stat st {};
  // stat follows links, so `terminal` may be a link to the device; the st_rdev found here is what
  // the entry records.
  if (::stat(terminal.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
    throw std::runtime_error("cannot register " + link + ": " + terminal + " is not a terminal");
  }
  // Written and locked under a name the list does not read, then renamed: a listed entry is
  // always complete and held.
  std::string part = folder + "/XXXXXX.part";
  // mkostemps replaces XXXXXX and keeps the 5-character suffix ".part", e.g. folder/a1B2c3.part.
  const int fd = ::mkostemps(part.data(), 5, O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot register the link in " + folder + ": " + std::strerror(errno));
  try {
    // Locked before anything is written, so once renamed the entry is already held and readers
    // list it as running.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error(std::string("cannot lock: ") + std::strerror(errno));
    WriteAll(fd, path + "\n" + DeviceNumberText(st.st_rdev) + "\n" + std::to_string(::getpid()) + "\n");
    // Cuts ".part" (5 characters) off and appends ".sim": folder/a1B2c3.part becomes
    // folder/a1B2c3.sim.
    entry_ = part.substr(0, part.size() - 5) + kEntryEnd;
    if (::rename(part.c_str(), entry_.c_str()) != 0) {
      throw std::runtime_error("cannot register the link in " + folder + ": " + std::strerror(errno));
    }
  } catch (...) {
    ::unlink(part.c_str());
    ::close(fd);
    throw;
  }
  // The descriptor stays open for the object's life, because its lock is what marks the entry as
  // running.
  fd_ = fd;
}

SimulatorRegistration::~SimulatorRegistration() {
  ::unlink(entry_.c_str());
  ::close(fd_);
}

std::vector<RunningSimulator> RunningSimulators(const std::string& folder) {
  std::vector<RunningSimulator> running;
  // A folder that RuntimeFolderProblem objects to is not read at all.
  if (!RuntimeFolderProblem(folder).empty()) return running;
  for (const std::string& entry : EntryFiles(folder)) {
    const int fd = OpenEntry(entry);
    if (fd < 0) continue;
    // Only entries whose lock is held are parsed; free entries are neither listed nor removed
    // here.
    if (Held(fd)) {
      if (const std::optional<RunningSimulator> simulator = ParseEntry(ReadAll(fd))) running.push_back(*simulator);
    }
    ::close(fd);
  }
  return running;
}

std::vector<RunningSimulator> RunningSimulators(const std::vector<std::string>& folders) {
  std::vector<RunningSimulator> running;
  // Folders are told apart by device and inode, so a folder and a link to it are read only once.
  std::vector<std::pair<dev_t, ino_t>> read;  // one folder may have several names
  for (const std::string& folder : folders) {
    struct stat st {};
    // A folder that cannot be stat'ed is skipped.
    if (::stat(folder.c_str(), &st) != 0) continue;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(read.begin(), read.end(), id) != read.end()) continue;
    read.push_back(id);
    for (RunningSimulator& simulator : RunningSimulators(folder)) running.push_back(std::move(simulator));
  }
  return running;
}

std::vector<std::string> RunningSimulatorLinks(const std::vector<std::string>& folders) {
  std::vector<std::string> links;
  for (const RunningSimulator& simulator : RunningSimulators(folders)) {
    // A link that now leads elsewhere, or nowhere, is left out; a link named by several entries
    // appears once.
    if (LeadsTo(simulator.Link, simulator.Device) &&
        std::find(links.begin(), links.end(), simulator.Link) == links.end()) {
      links.push_back(simulator.Link);
    }
  }
  return links;
}

std::optional<RunningSimulator> SimulatorAt(const std::vector<std::string>& folders, const std::string& link) {
  // Matches an entry's link by absolute path, or by the terminal `link` leads to now; the first
  // match in folder and entry order wins.
  const std::string path = AbsoluteLink(link);
  for (const RunningSimulator& simulator : RunningSimulators(folders)) {
    if (simulator.Link == path || LeadsTo(link, simulator.Device)) return simulator;
  }
  return std::nullopt;
}

}  // namespace travon
