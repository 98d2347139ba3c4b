#include "bus/terminal_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "bus/device_number.h"
#include "bus/permission_advice.h"

namespace travon {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// The whole text of a small entry of /proc or sysfs; nothing when it cannot be read. Processes come
// and go while they are looked at: an entry may vanish between its open and its read (ESRCH).
std::optional<std::string> ReadEntry(const std::string& path) {
  constexpr std::size_t kLimit = 64 * 1024;  // stat texts and device numbers are far smaller
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[1024];
  bool failed = false;
  while (text.size() < kLimit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failed = n < 0;
      break;
    }
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return text;
}

bool AllDigits(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  }
  return true;
}

// The program name and the controlling terminal (0 for none) from /proc/<pid>/stat. The name
// stands in parentheses and may itself hold spaces and parentheses: the fields follow the last ")".
bool ParseStat(const std::string& stat, std::string& program, dev_t& terminal) {
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  program = stat.substr(open + 1, close - open - 1);
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = 0, group = 0, session = 0;
  long long tty = 0;
  if (!(fields >> state >> parent >> group >> session >> tty)) return false;
  // The kernel's encoding: minor bits 0-7 and 20-31, major bits 8-19.
  const auto code = static_cast<unsigned long long>(tty);
  terminal = tty == 0 ? 0 : makedev((code >> 8) & 0xfff, (code & 0xff) | ((code >> 12) & 0xfff00));
  return true;
}

// The value of the line "tty-index:" of a descriptor's fdinfo entry: the number N of the
// pseudo-terminal /dev/pts/N whose other side the descriptor is.
std::optional<unsigned long> TerminalIndex(const std::string& fdinfo) {
  static constexpr char kKey[] = "tty-index:";
  std::istringstream lines(fdinfo);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kKey, 0) != 0) continue;
    std::istringstream value(line.substr(sizeof kKey - 1));
    unsigned long index = 0;
    if (value >> index) return index;
    return std::nullopt;
  }
  return std::nullopt;
}

// The number N of the pseudo-terminal /dev/pts/N: the kernel numbers them from the first device
// number of their range on.
unsigned long PseudoTerminalIndex(dev_t terminal) {
  return static_cast<unsigned long>(major(terminal) - UNIX98_PTY_SLAVE_MAJOR) * (1ul << 20) + minor(terminal);
}

// Calls visit(descriptor's name, device's stat) for each descriptor in the process folder's "fd"
// that leads to a character device, until visit returns false. Nothing when the folder cannot be
// read: another user's process, or one that has ended.
template <typename Visit>
void ForEachDeviceDescriptor(const std::string& folder, Visit&& visit) {
  const Dir descriptors(::opendir((folder + "/fd").c_str()));
  if (!descriptors) return;
  while (const dirent* descriptor = ::readdir(descriptors.get())) {
    if (!AllDigits(descriptor->d_name)) continue;
    const std::string fd = folder + "/fd/" + descriptor->d_name;
    // Only device files are looked at: pipes, sockets and files cost no stat.
    char target[16];
    const ssize_t n = ::readlink(fd.c_str(), target, sizeof target);
    if (n < 5 || std::memcmp(target, "/dev/", 5) != 0) continue;
    struct stat st {};
    if (::stat(fd.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    if (!visit(descriptor->d_name, st)) return;
  }
}

// The port's path, and the device node behind it when that has another name.
std::string PortNames(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr || path == resolved) return path;
  return path + " (" + resolved + ")";
}

}  // namespace

TerminalUsers::TerminalUsers(const SerialPortFolders& folders, uid_t user) {
  std::istringstream active(ReadEntry(folders.SysTty + "/console/active").value_or(""));
  for (std::string name; active >> name;) {
    const std::optional<std::string> number = ReadEntry(folders.SysTty + "/" + name + "/dev");
    if (!number) continue;
    if (const auto device = ParseDeviceNumber(*number)) consoles_.insert(*device);
  }

  const pid_t self = ::getpid();
  const Dir processes(::opendir(folders.Proc.c_str()));
  if (!processes) return;
  while (const dirent* process = ::readdir(processes.get())) {
    if (!AllDigits(process->d_name)) continue;
    const auto pid = static_cast<pid_t>(std::strtol(process->d_name, nullptr, 10));
    if (pid == self) continue;
    const std::string folder = folders.Proc + "/" + process->d_name;
    const std::optional<std::string> stat = ReadEntry(folder + "/stat");
    std::string program;
    dev_t terminal = 0;
    if (!stat || !ParseStat(*stat, program, terminal)) continue;  // ended meanwhile: no user of any port
    // Another user's descriptors stay unseen, unless this process runs as root.
    std::vector<dev_t> held;
    std::vector<unsigned long> serves;  // the pseudo-terminals whose other side it holds
    ForEachDeviceDescriptor(folder, [&](const char* descriptor, const struct stat& device) {
      held.push_back(device.st_rdev);
      if (device.st_rdev == makedev(TTYAUX_MAJOR, 2)) {
        const std::optional<std::string> info = ReadEntry(folder + "/fdinfo/" + descriptor);
        if (const std::optional<unsigned long> index = info ? TerminalIndex(*info) : std::nullopt) serves.push_back(*index);
      }
      return true;
    });
    // The terminal a program of the user's serves (a card simulator, whatever runtime folder it
    // registered in) is its own to hold, not a use by another program. Another user's is a use.
    struct stat owner {};
    const bool own = ::stat(folder.c_str(), &owner) == 0 && owner.st_uid == user;
    const auto served = [&](dev_t device) {
      return own && IsPseudoTerminal(device) &&
             std::find(serves.begin(), serves.end(), PseudoTerminalIndex(device)) != serves.end();
    };
    if (terminal != 0 && !served(terminal)) Add(terminal, pid, program);
    for (const dev_t device : held) {
      if (!served(device)) Add(device, pid, program);
    }
  }
}

void TerminalUsers::Add(dev_t device, pid_t pid, const std::string& program) {
  const auto [it, added] = users_.emplace(device, User{pid, program});
  if (!added && pid < it->second.Pid) it->second = User{pid, program};
}

std::string TerminalUsers::UseOf(dev_t device) const {
  if (consoles_.count(device) != 0) return "carries the kernel's console";
  const auto it = users_.find(device);
  if (it == users_.end()) return {};
  return "is in use by " + it->second.Program + " (pid " + std::to_string(it->second.Pid) + ")";
}

int OpenUnusedTerminal(const std::string& path, const TerminalUsers& users, std::string& why) {
  std::optional<PermissionRefusal> refused;
  return OpenUnusedTerminal(path, users, why, refused);
}

int OpenUnusedTerminal(const std::string& path, const TerminalUsers& users, std::string& why,
                       std::optional<PermissionRefusal>& refused) {
  refused.reset();
  // Looked at before it is opened: opening alone may change a line (DTR on a real port).
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (!S_ISCHR(before.st_mode)) {
    why = std::strerror(ENOTTY);
    return -1;
  }
  if (const std::string use = users.UseOf(before.st_rdev); !use.empty()) {
    why = PortNames(path) + " " + use;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EBUSY) {
      why = PortNames(path) + " is held by another program";
    } else if (error == EACCES) {
      refused = PermissionRefusal{path, before.st_rdev, PermissionAdvice(before)};
      why = std::string(std::strerror(error)) + "; " + refused->Advice;
    } else {
      why = std::strerror(error);
    }
    return -1;
  }
  struct stat after {};
  if (::fstat(fd, &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != before.st_rdev) {
    why = PortNames(path) + " changed while it was opened";  // a link moved meanwhile
  } else if (!::isatty(fd)) {
    why = std::strerror(ENOTTY);
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    why = PortNames(path) + " is held by another program";
  } else {
    why.clear();
    return fd;
  }
  ::close(fd);
  return -1;
}

std::optional<TerminalServer> PseudoTerminalServer(dev_t terminal, const std::string& proc) {
  if (!IsPseudoTerminal(terminal)) return std::nullopt;
  const unsigned long index = PseudoTerminalIndex(terminal);
  const dev_t multiplexer = makedev(TTYAUX_MAJOR, 2);  // /dev/ptmx, also as /dev/pts/ptmx
  std::optional<TerminalServer> server;
  const Dir processes(::opendir(proc.c_str()));
  if (!processes) return server;
  while (const dirent* process = ::readdir(processes.get())) {
    if (!AllDigits(process->d_name)) continue;
    const auto pid = static_cast<pid_t>(std::strtol(process->d_name, nullptr, 10));
    if (server && server->Pid < pid) continue;
    const std::string folder = proc + "/" + process->d_name;
    // Another user's process stays unseen, unless this one runs as root; so does one that ended.
    bool serves = false;
    ForEachDeviceDescriptor(folder, [&](const char* descriptor, const struct stat& device) {
      if (device.st_rdev != multiplexer) return true;
      const std::optional<std::string> info = ReadEntry(folder + "/fdinfo/" + descriptor);
      serves = info && TerminalIndex(*info) == index;
      return !serves;
    });
    if (!serves) continue;
    const std::optional<std::string> stat = ReadEntry(folder + "/stat");
    std::string program;
    dev_t controlling = 0;
    if (!stat || !ParseStat(*stat, program, controlling)) continue;  // ended meanwhile
    server = TerminalServer{pid, program};
  }
  return server;
}

}  // namespace travon
