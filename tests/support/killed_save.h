#pragma once
// A save of a model's files that was killed right after its commit record was written: what the
// machine holds when a program dies past the commit point of a staged save (the old model files,
// the new ones staged beside them, the record that declares them complete). The next open must
// finish it. The save runs in a child process, which does nothing but the save and its own kill.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/file_replacement.h"

namespace travon::test {

// The new bytes of each file of a save, staged in this order.
using SaveFiles = std::vector<std::pair<std::string, std::string>>;

namespace killed_save_detail {

inline bool WriteNew(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

// The child's part: stage and write every file, commit, die once the record is written.
[[noreturn]] inline void SaveAndDie(const std::string& main_file, const SaveFiles& files,
                                    const std::function<bool()>& first) {
  if (first && !first()) ::_exit(2);
  StagedSave save(main_file);
  for (const auto& [path, bytes] : files) {
    const std::string staged = save.Stage(path);
    if (staged.empty() || !WriteNew(staged, bytes)) ::_exit(3);
  }
  std::string failed, error;
  save.Commit(failed, error, [](StagedSave::Point at, std::size_t) {
    if (at == StagedSave::Point::Recorded) ::kill(::getpid(), SIGKILL);
  });
  ::_exit(4);  // the commit went past its record alive
}

}  // namespace killed_save_detail

// Saves files over main_file's model in a child that is killed after the commit record; first
// runs in the child before the save (to take another user's identity, say). Fails unless the
// child died there.
inline ::testing::AssertionResult SaveKilledAfterItsRecord(const std::string& main_file, const SaveFiles& files,
                                                           const std::function<bool()>& first = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
  if (pid == 0) killed_save_detail::SaveAndDie(main_file, files, first);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return ::testing::AssertionFailure() << "the saving child was lost";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the saving child was not killed at its record: "
                                       << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                             : "signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace travon::test
