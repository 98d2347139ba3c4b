// The port list on a busy machine: a few hundred processes beside the program (each one a program
// in a session of its own, half of them holding a pseudo-terminal open), then one whole listing of
// the machine's serial ports, which includes one look at every process. The list is filled when a
// model is loaded and should take well under 100 ms. The last one lists while short-lived
// processes start and end beside it, so some end while they are looked at.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bus/com_port.h"
#include "bus/terminal_users.h"
#include "core/main_thread.h"

namespace {

constexpr int kProcesses = 300;

// The processes, each a sleep of its own; killed when the object goes.
class BusyMachine {
 public:
  BusyMachine() {
    for (int i = 0; i < kProcesses; ++i) {
      int master = -1, device = -1;
      std::array<char, 256> name{};
      const bool holds = i % 2 == 0 && ::openpty(&master, &device, name.data(), nullptr, nullptr) == 0;
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // also when the benchmark aborts
        ::setsid();
        if (holds) ::close(master);
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      if (holds) {
        ::fcntl(master, F_SETFD, FD_CLOEXEC);  // the next children do not inherit it
        ::close(device);
        masters_.push_back(master);
      }
      if (pid > 0) children_.push_back(pid);
    }
  }
  ~BusyMachine() {
    for (const pid_t pid : children_) ::kill(pid, SIGKILL);
    for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    for (const int fd : masters_) ::close(fd);
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

 private:
  std::vector<pid_t> children_;
  std::vector<int> masters_;
};

// Threads that each start /bin/true and wait for its end, over and over, until the object goes.
class ProcessChurn {
 public:
  explicit ProcessChurn(int threads) {
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this] {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        char* envp[] = {nullptr};
        while (!stop_.load()) {
          pid_t pid = 0;
          if (::posix_spawn(&pid, program, nullptr, nullptr, argv, envp) != 0) continue;
          ::waitpid(pid, nullptr, 0);
          started_.fetch_add(1);
        }
      });
    }
  }
  ~ProcessChurn() {
    stop_.store(true);
    for (std::thread& t : threads_) t.join();
  }
  ProcessChurn(const ProcessChurn&) = delete;
  ProcessChurn& operator=(const ProcessChurn&) = delete;

  long Started() const { return started_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> started_{0};
  std::vector<std::thread> threads_;
};

void BM_PortListWithAFewHundredProcesses(benchmark::State& state) {
  travon::SetMainThread();
  const BusyMachine machine;
  ::usleep(200000);  // every child runs its program
  for (auto _ : state) {
    std::vector<std::string> ports;
    travon::EnumSerialPorts(&ports);
    benchmark::DoNotOptimize(ports);
  }
  state.counters["processes"] = kProcesses;
}
BENCHMARK(BM_PortListWithAFewHundredProcesses)->Unit(benchmark::kMillisecond);

void BM_OneLookAtTheProcesses(benchmark::State& state) {
  const BusyMachine machine;
  ::usleep(200000);
  for (auto _ : state) {
    const travon::TerminalUsers users;
    benchmark::DoNotOptimize(users.UseOf(0));
  }
}
BENCHMARK(BM_OneLookAtTheProcesses)->Unit(benchmark::kMillisecond);

void BM_PortListWhileProcessesComeAndGo(benchmark::State& state) {
  travon::SetMainThread();
  const BusyMachine machine;
  ::usleep(200000);
  const ProcessChurn churn(4);
  long listings = 0;
  for (auto _ : state) {
    std::vector<std::string> ports;
    travon::EnumSerialPorts(&ports);
    benchmark::DoNotOptimize(ports);
    ++listings;
  }
  state.counters["processes"] = kProcesses;
  state.counters["short_lived_per_listing"] = static_cast<double>(churn.Started()) / static_cast<double>(listings);
}
BENCHMARK(BM_PortListWhileProcessesComeAndGo)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
