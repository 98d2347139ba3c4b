#pragma once
// TravonSim as a child process for the tests, and the committed demo model.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/main_thread.h"
#include "core/runtime_folder.h"
#include "tests/support/temp_folder.h"

namespace travon {

using namespace std::chrono_literals;

// TravonSim as a child process with its input and output on pipes. Its runtime folder (where it
// registers its link) lies below `runtime_base`, by default below the test program's own
// XDG_RUNTIME_DIR, where the ports this process opens look for running simulators; a test never
// touches the user's. Started with NoRuntimeDir, it runs without XDG_RUNTIME_DIR, as from a shell
// that has none; its runtime folder is then /tmp/travon-<uid>.
class SimProcess {
 public:
  struct NoRuntimeDir {};

  // `environment` ("NAME=VALUE") is added to the program's.
  explicit SimProcess(const std::vector<std::string>& args, const std::string& runtime_base = {},
                      const std::vector<std::string>& environment = {})
      : runtime_base_(!runtime_base.empty()             ? runtime_base
                      : std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::getenv("XDG_RUNTIME_DIR")
                                                                  : own_base_.Path()) {
    Start(args, true, environment);
  }
  SimProcess(const std::vector<std::string>& args, NoRuntimeDir) : runtime_base_("/tmp") { Start(args, false); }
  ~SimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) ::close(input_);
    ::close(output_);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Called through ASSERT_NO_FATAL_FAILURE: a line that does not reach the program ends the test.
  void Type(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    ::close(input_);
    input_ = -1;
  }
  // Reads the output until it holds `text`, running the main thread's jobs meanwhile.
  bool WaitForOutput(const std::string& text) { return !WaitForOneOf({text}).empty(); }
  // Reads the output until it holds one of `texts`: the first of them it holds; empty when none
  // came in time.
  std::string WaitForOneOf(const std::vector<std::string>& texts) {
    std::string found;
    WaitRunningJobs(
        [&] {
          char buffer[1024];
          ssize_t n;
          while ((n = ::read(output_, buffer, sizeof buffer)) > 0) output_text_.append(buffer, static_cast<size_t>(n));
          for (const std::string& text : texts) {
            if (output_text_.find(text) != std::string::npos) {
              found = text;
              return true;
            }
          }
          return false;
        },
        std::chrono::steady_clock::now() + 10s);
    return found;
  }
  // Waits for the end of the process; its exit status, or -1 when it did not end in time.
  int WaitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  void Signal(int sig) { ::kill(pid_, sig); }
  // Kills the process and waits for its end.
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& Output() const { return output_text_; }
  pid_t Pid() const { return pid_; }
  // The user's runtime folder as the simulator sees it.
  std::string RuntimeFolder() const { return runtime_base_ + "/travon-" + std::to_string(::getuid()); }

 private:
  void Start(const std::vector<std::string>& args, bool runtime_dir, const std::vector<std::string>& added = {}) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Made before the fork: the child only redirects and executes.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("XDG_RUNTIME_DIR=", 0) != 0) environment.emplace_back(*entry);
    }
    if (runtime_dir) environment.push_back("XDG_RUNTIME_DIR=" + runtime_base_);
    environment.insert(environment.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(TRAVON_SIM_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::execve(TRAVON_SIM_PATH, argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
  }

  test::TempFolder own_base_;
  std::string runtime_base_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string output_text_;
};

// /tmp/travon-<uid>, the runtime folder of the simulators started without XDG_RUNTIME_DIR, for the
// duration of a test. Where it is the user's own it is used as it is and left alone; where it is
// missing the test's simulators make it, and it is removed again once they have left it empty. The
// tests that use it take turns (a lock in the folder for temporary files), so that one test's
// clean-up never removes it under another's simulators.
class SharedRuntimeFolder {
 public:
  SharedRuntimeFolder()
      : path_("/tmp/travon-" + std::to_string(::getuid())),
        lock_(::open((std::filesystem::temp_directory_path() / "travon-shared-runtime.lock").c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path_);
    made_ = !std::filesystem::exists(std::filesystem::symlink_status(path_));
    if (!made_) problem_ = RuntimeFolderProblem(path_);
  }
  ~SharedRuntimeFolder() {
    if (made_) {
      // The entries that killed simulators left (nobody holds them) go, then the folder, unless
      // something else is there.
      std::error_code ec;
      for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (it->path().extension() == ".sim" && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
        ::close(fd);
      }
      ::rmdir(path_.c_str());
    }
    ::close(lock_);
  }
  SharedRuntimeFolder(const SharedRuntimeFolder&) = delete;
  SharedRuntimeFolder& operator=(const SharedRuntimeFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Why the simulators cannot register there (a folder of that name that is not the user's own);
  // empty when they can.
  const std::string& Problem() const { return problem_; }

 private:
  std::string path_;
  int lock_;
  bool made_ = false;
  std::string problem_;
};

inline const std::string kDemoIni = std::string(TRAVON_SOURCE_DIR) + "/models/Demo/Demo.INI";

// A copy of the demo model's INI whose interface port is `port`.
inline std::string DemoIniWithPort(const test::TempFolder& folder, const std::string& port) {
  std::string text;
  {
    std::ifstream in(kDemoIni, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t at = text.find("Com=");
  const std::size_t end = text.find('\r', at);
  if (at == std::string::npos || end == std::string::npos) throw std::runtime_error("no Com line");
  text.replace(at, end - at, "Com=" + port);
  folder.Write("Demo.INI", text);
  return folder / "Demo.INI";
}

inline bool WaitFor(const std::function<bool()>& condition) {
  return WaitRunningJobs(condition, std::chrono::steady_clock::now() + 10s);
}

}  // namespace travon
