// What a connected session of the control program costs: the real main window (offscreen) with
// the demo model (port card $01, Vex02 $30, Dun01 $20), connected to the card simulator on a
// pseudo-terminal that answers at once, nothing else happening, for a fixed time. CPU per bus
// transaction of the main thread, the bus master thread and the port's event thread, each apart,
// against a minimal master in the same run: plain POSIX, it writes the same requests at the same
// moments to a simulator of the same cards and waits for each reply with poll(). The figure is
// the ratio of the two.
//
// The program's cost is every thread of the process except the simulators' and the minimal
// master's: the main thread, the bus master thread, the port's event thread (it reads the
// device and hands every event to the main thread) and any other thread (Qt's, none offscreen).
// CPU time per thread is the scheduler's run time of the thread (/proc/self/task/<tid>/schedstat,
// nanoseconds); wake-ups are its voluntary context switches.
//
// Second benchmark: the resident memory while the light barriers change every 2 s, over a time
// set by TRAVON_BENCH_MEMORY_SECONDS (default 180).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "control/gui/quarnel.h"
#include "core/main_thread.h"
#include "simulator/model_cards.h"
#include "tests/support/card_simulator.h"
#include "tests/support/process_memory.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/simulated_cards.h"
#include "tests/support/temp_folder.h"

namespace {

using travon::TfrmQuarnel;
using travon::test::CardSimulator;
using travon::test::SimFrame;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// --- threads of this process -------------------------------------------------------------------

std::set<int> TaskIds() {
  std::set<int> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(std::stoi(entry.path().filename().string()));
  return ids;
}

std::string ReadTaskFile(int tid, const char* file) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/" + file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TaskName(int tid) {
  std::string name = ReadTaskFile(tid, "comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

struct TaskUsage {
  double cpu_ns = 0;
  double wakeups = 0;  // voluntary context switches: the thread slept and was woken
};

TaskUsage UsageOf(int tid) {
  TaskUsage usage;
  std::istringstream sched(ReadTaskFile(tid, "schedstat"));
  sched >> usage.cpu_ns;
  std::istringstream status(ReadTaskFile(tid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) usage.wakeups = std::stod(line.substr(24));
  }
  return usage;
}

// The program's threads (every one that is not excluded): their role and what they used so far.
struct ProgramTask {
  std::string role;
  TaskUsage usage;
};
std::map<int, ProgramTask> ProgramTasks(const std::set<int>& excluded) {
  std::map<int, ProgramTask> tasks;
  const int main_tid = static_cast<int>(::getpid());
  for (const int tid : TaskIds()) {
    if (excluded.count(tid) != 0) continue;
    const std::string name = TaskName(tid);
    const std::string role = tid == main_tid          ? "main"
                             : name == "bus master"   ? "bus"
                             : name == "port events" ? "port"
                                                      : "other";
    tasks[tid] = {role, UsageOf(tid)};
  }
  return tasks;
}

// What the program's threads used between two readings, by role. A thread that started in
// between counts from its start; one that ended in between is not counted.
std::map<std::string, TaskUsage> UsedBetween(const std::map<int, ProgramTask>& start,
                                             const std::map<int, ProgramTask>& end) {
  std::map<std::string, TaskUsage> used;
  for (const auto& [tid, task] : end) {
    const auto before = start.find(tid);
    const TaskUsage base = before != start.end() ? before->second.usage : TaskUsage{};
    used[task.role].cpu_ns += task.usage.cpu_ns - base.cpu_ns;
    used[task.role].wakeups += task.usage.wakeups - base.wakeups;
  }
  return used;
}

// --- the demo model on a simulator -------------------------------------------------------------

// The demo model copied into the folder, its interface's port pointing at the device.
std::string CopyDemoModel(const travon::test::TempFolder& folder, const std::string& device) {
  for (const auto& entry : std::filesystem::directory_iterator(TRAVON_SOURCE_DIR "/models/Demo"))
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
  std::string ini = folder.Read("Demo.INI");
  const std::string key = "Com=/dev/ttyUSB0";
  const std::size_t at = ini.find(key);
  if (at != std::string::npos) ini.replace(at, key.size(), "Com=" + device);
  folder.Write("Demo.INI", ini);
  return folder / "Demo.INI";
}

// The cards of the demo model's interface on the simulator; the Dun01 among them.
std::shared_ptr<travon::sim::SimulatedDun01> ServeDemoCards(CardSimulator& sim) {
  std::vector<travon::sim::SimCardSpec> specs;
  std::string error;
  std::shared_ptr<travon::sim::SimulatedDun01> dun01;
  if (!travon::sim::ReadModelCards(TRAVON_SOURCE_DIR "/models/Demo/Demo.INI", 0, specs, error)) return nullptr;
  for (const auto& entry : specs) {
    std::shared_ptr<travon::sim::SimulatedCardBase> card = travon::sim::MakeSimulatedCard(entry.ClassName);
    if (auto d = std::dynamic_pointer_cast<travon::sim::SimulatedDun01>(card)) dun01 = d;
    sim.SetCard(entry.Address, card);
  }
  return dun01;
}

// The main window with the demo model loaded through its open dialog at the first activation,
// shown offscreen, interfaces connected.
struct ConnectedWindow {
  explicit ConnectedWindow(const std::string& ini) {
    window.DestroyPause = 0ms;
    window.ShutdownPause = 0ms;
    dialogs.script.inputs.push_back(ini);
    window.resize(1000, 800);
    window.show();
    const auto until = Clock::now() + 10s;
    while (window.ModelName().empty() && Clock::now() < until) travon::ProcessMessagesFor(10ms);
    connected = !window.ModelName().empty() && window.SetInterfacesActive(true);
  }
  // What went wrong when it did not connect: the log pane and the messages shown.
  std::string Problem() const {
    std::string text = window.Memo1->toPlainText().toStdString();
    for (const std::string& message : dialogs.script.messages) text += " | " + message;
    return text;
  }
  ~ConnectedWindow() { window.SetInterfacesActive(false); }

  travon::testing::ScopedScriptedDialogs dialogs;
  TfrmQuarnel window;
  bool connected = false;
};

// --- the minimal master --------------------------------------------------------------------------

struct MinimalResult {
  double cpu_ns = 0;
  double wakeups = 0;
  int replies = 0;
};

// Writes each frame (with the prefix line where it had one) at its moment relative to the first,
// and waits for the reply's CR LF with poll(), at most 200 ms. Runs on the calling thread.
MinimalResult RunMinimalMaster(const std::string& device, const std::vector<SimFrame>& frames) {
  MinimalResult result;
  {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return result;
    termios tio{};
    ::tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd, TCSANOW, &tio);
    const int tid = static_cast<int>(::gettid());
    const TaskUsage before = UsageOf(tid);
    const auto start = Clock::now();
    char buffer[256];
    for (const SimFrame& frame : frames) {
      const auto at = start + (frame.time - frames.front().time);
      std::this_thread::sleep_until(at);
      const std::string bytes = (frame.prefixed ? std::string("\xA7\r") : std::string()) + frame.text + "\r";
      if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
      std::string reply;
      const auto deadline = Clock::now() + 200ms;
      while (reply.find("\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) reply.append(buffer, static_cast<std::size_t>(n));
      }
      if (reply.find("\r\n") != std::string::npos) ++result.replies;
    }
    const TaskUsage after = UsageOf(tid);
    result.cpu_ns = after.cpu_ns - before.cpu_ns;
    result.wakeups = after.wakeups - before.wakeups;
    ::close(fd);
  }
  return result;
}

// --- the benchmarks ------------------------------------------------------------------------------

constexpr int kRounds = 3;
constexpr const char* kRoles[] = {"main", "bus", "port", "other"};

// arg: the length of a span in seconds. A first span records the program's requests with their
// moments; in each of the measured spans that follow, the minimal master replays them on its
// simulator while the program goes on, so both run under the same load of the machine. The
// figures are over all measured spans; ratio_min and ratio_max are those of single spans.
void BM_ConnectedDemoSession(benchmark::State& state) {
  const auto span = std::chrono::seconds(state.range(0));
  const std::set<int> before_sims = TaskIds();
  CardSimulator sim;
  CardSimulator minimal_sim;
  std::set<int> excluded;
  for (const int tid : TaskIds())
    if (before_sims.count(tid) == 0) excluded.insert(tid);
  if (!ServeDemoCards(sim) || !ServeDemoCards(minimal_sim)) {
    state.SkipWithError("the demo model's cards could not be read");
    return;
  }
  travon::test::TempFolder folder;
  const std::string ini = CopyDemoModel(folder, sim.PortName());
  for (auto _ : state) {
    ConnectedWindow session(ini);
    if (!session.connected) {
      state.SkipWithError(("the demo model did not load or connect: " + session.Problem()).c_str());
      return;
    }
    travon::ProcessMessagesFor(1s);
    sim.ClearFrames();
    travon::ProcessMessagesFor(span);
    const std::vector<SimFrame> recorded = sim.Frames();
    if (recorded.size() < 10) {
      state.SkipWithError("hardly any transactions");
      return;
    }
    // Measured spans, each with the minimal master replaying the recording beside the program.
    std::map<std::string, TaskUsage> program;
    double transactions = 0, minimal_ns = 0, minimal_wakeups = 0, minimal_requests = 0, minimal_missed = 0;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      sim.ClearFrames();
      MinimalResult minimal;
      std::atomic<int> minimal_tid{0};
      std::thread worker([&] {
        minimal_tid.store(static_cast<int>(::gettid()));
        minimal = RunMinimalMaster(minimal_sim.PortName(), recorded);
      });
      std::set<int> excluded_now = excluded;
      // The minimal master's thread is not the program's: it is left out once it runs.
      while (minimal_tid.load() == 0) std::this_thread::yield();
      excluded_now.insert(minimal_tid.load());
      const std::map<int, ProgramTask> start = ProgramTasks(excluded_now);
      travon::ProcessMessagesFor(span);
      std::map<std::string, TaskUsage> used = UsedBetween(start, ProgramTasks(excluded_now));
      const double n = static_cast<double>(sim.FrameCount());
      worker.join();
      double round_ns = 0;
      for (const char* role : kRoles) {
        program[role].cpu_ns += used[role].cpu_ns;
        program[role].wakeups += used[role].wakeups;
        round_ns += used[role].cpu_ns;
      }
      transactions += n;
      minimal_ns += minimal.cpu_ns;
      minimal_wakeups += minimal.wakeups;
      minimal_requests += static_cast<double>(recorded.size());
      minimal_missed += static_cast<double>(recorded.size()) - minimal.replies;
      const double minimal_per = minimal.cpu_ns / static_cast<double>(recorded.size());
      ratios.push_back(minimal_per > 0 && n > 0 ? round_ns / n / minimal_per : 0);
    }
    double program_ns = 0;
    for (const char* role : kRoles) {
      program_ns += program[role].cpu_ns;
      state.counters[std::string(role) + "_us"] = program[role].cpu_ns / transactions / 1000.0;
      state.counters[std::string(role) + "_wakeups"] = program[role].wakeups / transactions;
    }
    const double program_per = program_ns / transactions;
    const double minimal_per = minimal_ns / minimal_requests;
    state.counters["program_us"] = program_per / 1000.0;
    state.counters["minimal_us"] = minimal_per / 1000.0;
    state.counters["minimal_wakeups"] = minimal_wakeups / minimal_requests;
    state.counters["minimal_missed"] = minimal_missed;
    state.counters["ratio"] = minimal_per > 0 ? program_per / minimal_per : 0;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["transactions_per_s"] = transactions / static_cast<double>(span.count() * kRounds);
  }
  state.SetLabel("per transaction over " + std::to_string(kRounds) + " spans; ratio = program / minimal master");
}
BENCHMARK(BM_ConnectedDemoSession)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The demo window connected while both light barriers of the Dun01 change every 2 s: resident
// memory at the start and at the end, and its growth per minute.
void BM_LightBarriersChangingMemory(benchmark::State& state) {
  const char* env = std::getenv("TRAVON_BENCH_MEMORY_SECONDS");
  const int seconds = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 180;
  CardSimulator sim;
  sim.SetRecordFrames(false);
  const std::shared_ptr<travon::sim::SimulatedDun01> dun01 = ServeDemoCards(sim);
  travon::test::TempFolder folder;
  const std::string ini = CopyDemoModel(folder, sim.PortName());
  for (auto _ : state) {
    ConnectedWindow session(ini);
    if (!dun01 || !session.connected) {
      state.SkipWithError(("the demo model did not load or connect: " + session.Problem()).c_str());
      return;
    }
    // Settle: a few changes before the first reading.
    for (int i = 0; i < 5; ++i) {
      dun01->SetLightBarriers(static_cast<std::uint8_t>(dun01->LightBarriers() ^ 0x03));
      travon::ProcessMessagesFor(2s);
    }
    const long long first = travon::test::ResidentKiB();
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
      dun01->SetLightBarriers(static_cast<std::uint8_t>(dun01->LightBarriers() ^ 0x03));
      travon::ProcessMessagesFor(2s);
    }
    const long long last = travon::test::ResidentKiB();
    state.counters["rss_start_KiB"] = static_cast<double>(first);
    state.counters["rss_end_KiB"] = static_cast<double>(last);
    state.counters["growth_KiB_per_min"] = static_cast<double>(last - first) * 60.0 / seconds;
  }
  state.SetLabel(std::to_string(seconds) + " s of changes");
}
BENCHMARK(BM_LightBarriersChangingMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
