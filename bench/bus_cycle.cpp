// Bus master against the card simulator answering at once: median cycle time of 2,000
// transactions against the protocol's floor (PreSendDelay + transmit wait + 2 ms), CPU time per
// transaction, and what an active idle interface costs, empty and with cards whose polling is off.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bus/bus_master.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_ifc.h"
#include "core/main_thread.h"
#include "tests/support/card_simulator.h"

namespace {

using travon::TSer485BusMaster;
using travon::test::CardSimulator;
using travon::test::SimAnswer;
using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void AnswerAtOnce(CardSimulator& sim) {
  sim.SetResponder([](const std::string& r) { return SimAnswer::Reply("#" + r.substr(1, 4) + "0005"); });
}

void BM_BusCycle(benchmark::State& state) {
  travon::SetMainThread();
  const int transactions = static_cast<int>(state.range(0));
  CardSimulator sim;
  AnswerAtOnce(sim);
  TSer485BusMaster bus;
  bus.SetCom(sim.PortName());
  bus.SetActive(true);
  const std::string request = "?21200000";
  double median_ms = 0, cpu_us = 0;
  int timeouts = 0;
  for (auto _ : state) {
    std::vector<Clock::time_point> done;
    done.reserve(static_cast<std::size_t>(transactions) + 1);
    const double cpu_before = ProcessCpuSeconds();
    for (int i = 0; i <= transactions; ++i) {
      bus.Enqueue(request, [&](const std::string&, const std::string& reply) {
        if (reply.empty()) ++timeouts;
        done.push_back(Clock::now());
      });
    }
    // As in the programs: the main thread sleeps until a hand-over is posted.
    while (done.size() <= static_cast<std::size_t>(transactions)) {
      travon::ProcessMessagesFor(std::chrono::milliseconds(100));
    }
    const double cpu = ProcessCpuSeconds() - cpu_before;
    std::vector<double> cycles;
    for (std::size_t i = 1; i < done.size(); ++i) {
      cycles.push_back(std::chrono::duration<double, std::milli>(done[i] - done[i - 1]).count());
    }
    std::nth_element(cycles.begin(), cycles.begin() + static_cast<long>(cycles.size() / 2), cycles.end());
    median_ms = cycles[cycles.size() / 2];
    cpu_us = cpu * 1e6 / (transactions + 1);
  }
  const double floor_ms = bus.PreSendDelay + travon::TransmitWaitMs(request.size(), bus.Port.LineBaud()) + 2.0;
  state.counters["median_cycle_ms"] = median_ms;
  state.counters["floor_ms"] = floor_ms;
  state.counters["above_floor_ms"] = median_ms - floor_ms;
  state.counters["cpu_us_per_transaction"] = cpu_us;  // bus master, port and simulator together
  state.counters["timeouts"] = timeouts;
  bus.SetActive(false);
}
BENCHMARK(BM_BusCycle)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An active interface with nothing to do: no card, or cards whose polling is off (as the
// configuration program leaves them). Target: under 1 % of one core.
void BM_ActiveIdleInterface(benchmark::State& state) {
  travon::SetMainThread();
  const int card_count = static_cast<int>(state.range(0));
  CardSimulator sim;
  travon::TRS485IFC ifc;
  ifc.SetCom(sim.PortName());
  for (int address = 1; address <= card_count; ++address) {
    std::unique_ptr<travon::TBaseModul> card = std::make_unique<travon::TIFCPorts>(ifc.BusMaster.get(), address);
    card->SetPolling(false);
    ifc.AddModule(card);
  }
  ifc.SetActive(true);
  double share = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu_before = ProcessCpuSeconds();
    travon::ProcessMessagesFor(std::chrono::seconds(3));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    share = (ProcessCpuSeconds() - cpu_before) / wall;
  }
  state.counters["cards_polling_off"] = card_count;
  state.counters["cpu_percent_of_one_core"] = share * 100.0;
  state.counters["target_percent"] = 1.0;
  ifc.SetActive(false);
}
BENCHMARK(BM_ActiveIdleInterface)->Arg(0)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
