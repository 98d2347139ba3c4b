#pragma once
// What the tests of saves and of their recovery share: looking at files, acting as another user,
// processes that no longer run, and the names a save of such a process leaves.

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/save_names.h"

namespace travon::test {

// A group and users no account of the machine has: root may give files to them.
constexpr gid_t kOtherGroup = 4242;
constexpr uid_t kUser = 5555;
constexpr uid_t kOtherUser = 5556;

inline struct stat StatOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

inline mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// The names in a folder, sorted.
inline std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Runs work in a child process as uid (group uid) with the given supplementary groups (the test
// runs as root); the child's exit code.
inline int AsUser(const std::vector<gid_t>& groups, const std::function<int()>& work, uid_t uid = kUser) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs work in a child that is stopped after `seconds` (a hang ends as 128 + SIGALRM); its exit code.
inline int InChild(const std::function<int()>& work, unsigned seconds = 60) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends the child the moment it is called: what the machine sees when a save is killed.
[[noreturn]] inline void KillSelf() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(99);
}

// A process id that no process has any more.
inline pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A process of this machine that has ended, as the maker of a save.
inline SaveMaker DeadMaker() { return {DeadPid(), 12345, ThisMachine()}; }

// ".<file><mark><maker>_<n><suffix>".
inline std::string SaveFileName(const std::string& file, std::string_view mark, const SaveMaker& maker, int n = 0,
                                const std::string& suffix = {}) {
  return "." + file + std::string(mark) + MakerText(maker) + "_" + std::to_string(n) + suffix;
}

}  // namespace travon::test
