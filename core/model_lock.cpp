#include "core/model_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace travon {
namespace {

// The process that holds the lock on the file (dev, inode), from the kernel's list of locks.
std::string Holder(const struct stat& st) {
  char inode[64];
  std::snprintf(inode, sizeof inode, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;  // a waiter, not the holder
    std::istringstream fields(line);
    std::string number, type, advisory, access, pid, where;
    if (!(fields >> number >> type >> advisory >> access >> pid >> where)) continue;
    if (type != "FLOCK" || where != inode) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return (name.empty() ? std::string("einem Programm") : name) + " (pid " + pid + ")";
  }
  return "einem anderen Programm";
}

}  // namespace

ModelLock::ModelLock(const std::string& folder)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (!fd_.Valid()) return;  // a folder that cannot be listed: the save reports what fails
  int rc;
  do {
    rc = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Held;
    return;
  }
  if (errno != EWOULDBLOCK) return;
  state_ = State::Busy;
  struct stat st{};
  const std::string holder = ::fstat(fd_.Get(), &st) == 0 ? Holder(st) : "einem anderen Programm";
  why_ = "das Modell in \"" + folder + "\" wird gerade von " + holder + " gespeichert";
  fd_.Close();
}

}  // namespace travon
