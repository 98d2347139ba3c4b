#pragma once
// A folder laid out as /proc for the look at the processes (SerialPortFolders::Proc), with the
// processes a test describes: their stat entries as the kernel writes them, the descriptors they
// hold, and entries that fail to read as the entry of a process that ends while it is looked at.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace travon::test {

class FakeProcFolder {
 public:
  // Makes the folder `path` (its parent must exist).
  explicit FakeProcFolder(std::string path) : path_(std::move(path)) { std::filesystem::create_directories(path_); }

  const std::string& Path() const { return path_; }

  // A process whose stat entry cannot be read: reading a folder fails (EISDIR), as reading the
  // entry of a process that has ended since it was opened does (ESRCH).
  void AddUnreadable(pid_t pid) const { std::filesystem::create_directories(Entry(pid) + "/stat"); }

  // Processes that cannot be read around the one a look must find, whatever order the file system
  // keeps the folder in: makes the entries of `pids` (at least three), reads them in the order in
  // which a look reads them (the order stays when their contents are filled in later), makes each
  // but the middle one unreadable, and gives back the middle one's pid: the look meets unreadable
  // processes both before and after it. The caller then adds that process.
  pid_t AmongUnreadable(const std::vector<pid_t>& pids) const {
    if (pids.size() < 3) throw std::invalid_argument("three processes at least");
    for (const pid_t pid : pids) std::filesystem::create_directories(Entry(pid));
    std::vector<pid_t> order;
    DIR* folder = ::opendir(path_.c_str());
    if (folder == nullptr) throw std::runtime_error("cannot read " + path_);
    while (const dirent* entry = ::readdir(folder)) {
      for (const pid_t pid : pids) {
        if (std::to_string(pid) == entry->d_name) order.push_back(pid);
      }
    }
    ::closedir(folder);
    if (order.size() != pids.size()) throw std::runtime_error("entries missing in " + path_);
    const pid_t found = order[order.size() / 2];
    for (const pid_t pid : order) {
      if (pid != found) AddUnreadable(pid);
    }
    return found;
  }

  // The process `pid` holds `target` (an absolute path) open as its descriptor `fd`, whose fdinfo
  // entry holds `info`, e.g. "tty-index:\t7\n" for the other side of /dev/pts/7.
  void AddDescriptor(pid_t pid, int fd, const std::string& target, const std::string& info) const {
    std::filesystem::create_directories(Entry(pid) + "/fd");
    std::filesystem::create_directories(Entry(pid) + "/fdinfo");
    std::filesystem::create_symlink(target, Entry(pid) + "/fd/" + std::to_string(fd));
    std::ofstream(Entry(pid) + "/fdinfo/" + std::to_string(fd)) << "pos:\t0\nflags:\t02\nmnt_id:\t1\n" << info;
  }

  // A process running `program` whose controlling terminal is the device `terminal` (none when empty).
  void AddProcess(pid_t pid, const std::string& program, const std::string& terminal) const {
    struct stat st {};
    if (!terminal.empty() && ::stat(terminal.c_str(), &st) != 0) throw std::runtime_error("no terminal " + terminal);
    // The kernel's tty_nr: minor bits 0-7 and 20-31, major bits 8-19.
    const unsigned long long minor_number = minor(st.st_rdev), major_number = major(st.st_rdev);
    const unsigned long long tty = (minor_number & 0xffu) | (major_number << 8) | ((minor_number & ~0xffull) << 12);
    std::filesystem::create_directories(Entry(pid));
    const std::string id = std::to_string(pid);
    std::ofstream(Entry(pid) + "/stat") << id << " (" << program << ") S 1 " << id << " " << id << " " << tty << " "
                                        << id << " 4194560 0 0 0 0 0 0\n";
  }

  // The process has ended: its entry goes.
  void Remove(pid_t pid) const { std::filesystem::remove_all(Entry(pid)); }

 private:
  std::string Entry(pid_t pid) const { return path_ + "/" + std::to_string(pid); }

  std::string path_;
};

}  // namespace travon::test
