#pragma once
// Real processes that use a terminal the way other programs do, for the tests that check that a
// port in use is neither offered nor opened: a pseudo-terminal of the test's own, and a process
// (the program sleep) for which that terminal is the controlling terminal of its own session, as
// a shell or a login prompt has it, or which holds the terminal open without a lock, as a
// serial monitor may. The process is killed when the object goes.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace travon::test {

// A pseudo-terminal pair; the test holds both sides.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    std::array<char, 256> name{};
    if (::openpty(&master_, &device_, name.data(), nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(device_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    name_ = name.data();
  }
  ~PseudoTerminal() {
    ::close(master_);
    ::close(device_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The device side, the one a program opens as its port.
  const std::string& Name() const { return name_; }
  // The line settings as `stty -g` would show them.
  std::string Settings() const {
    termios tio{};
    ::tcgetattr(device_, &tio);
    return std::to_string(tio.c_iflag) + ":" + std::to_string(tio.c_oflag) + ":" + std::to_string(tio.c_cflag) +
           ":" + std::to_string(tio.c_lflag) + ":" + std::to_string(cfgetispeed(&tio)) + ":" +
           std::to_string(cfgetospeed(&tio)) + ":" + std::string(reinterpret_cast<const char*>(tio.c_cc), NCCS);
  }
  // Every byte written into the terminal so far, taken from its other side.
  std::string Written() {
    char buffer[512];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) written_.append(buffer, static_cast<std::size_t>(n));
    return written_;
  }

 private:
  int master_ = -1;
  int device_ = -1;
  std::string name_;
  std::string written_;
};

class TerminalUser {
 public:
  enum Kind { ControllingTerminal, HoldsOpen };

  TerminalUser(const std::string& terminal, Kind kind) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      if (kind == ControllingTerminal) {
        // A session leader without a terminal gets the first one it opens as its controlling
        // terminal; it keeps it after the descriptor is closed.
        ::setsid();
        const int fd = ::open(terminal.c_str(), O_RDWR);
        if (fd < 0) ::_exit(126);
        ::close(fd);
      } else if (::open(terminal.c_str(), O_RDWR | O_NOCTTY) < 0) {  // kept open through exec
        ::_exit(126);
      }
      ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once it runs the program: all it does to the terminal comes before.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Program() != "sleep") {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the terminal's user did not start");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~TerminalUser() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  TerminalUser(const TerminalUser&) = delete;
  TerminalUser& operator=(const TerminalUser&) = delete;

  pid_t Pid() const { return pid_; }

 private:
  std::string Program() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
  }

  pid_t pid_ = -1;
};

}  // namespace travon::test
