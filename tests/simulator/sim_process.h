#pragma once
// TravonSim as a child process for the tests, and the committed demo model.

#include <fcntl.h>
#include <signal.h>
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
// that has none; its runtime folder is then the shared one, in the test program's stand-in for
// /tmp (RuntimeFolderBases::Shared).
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
  SimProcess(const std::vector<std::string>& args, NoRuntimeDir) : runtime_base_(RuntimeFolderBases().Shared) {
    Start(args, false);
  }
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
