// A full card search of 256 addresses at 19200 baud with the default reply time-out (200 ms),
// two cards answering, against its floor: the 20 ms pacing of the queued requests plus, for
// every request, PreSendDelay + transmit time + the 2 ms cycle pause and, for every silent
// address and the end marker, the time-out. One iteration takes about a minute.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "config/bus_ops/card_search.h"
#include "config/bus_ops/procedure_window.h"
#include "core/error_channel.h"
#include "core/main_thread.h"
#include "tests/support/card_simulator.h"
#include "tests/support/simulated_cards.h"

namespace {

using Clock = std::chrono::steady_clock;

class QuietWindow : public travon::ProcedureWindow {
 public:
  void BeginBusy() override {}
  void EndBusy() override {}
  void SetWaitCursor(bool) override {}
  void SetStatusText(int, const std::string&) override {}
  void AddLogLine(const std::string&) override {}
  void AddReplyLine(const std::string&) override {}
  void ClearReplyLines() override {}
  void CreateCardDialog(travon::TModulsItem*) override {}
  void CloseCardDialog(travon::TModulsItem*) override {}
  void RebuildTree() override {}
  void RepaintFocusedNode() override {}
};

void BM_FullSearch(benchmark::State& state) {
  travon::SetMainThread();
  // The time-out reports of 254 silent addresses are not what is measured.
  travon::ScopedErrorHook quiet(nullptr, [](const std::string&, std::uint8_t) {});
  travon::test::CardSimulator sim;
  sim.SetCard(0x21, std::make_shared<travon::test::SimulatedDun01>());
  sim.SetCard(0x36, std::make_shared<travon::test::SimulatedVex02>());
  double seconds = 0;
  double floor_seconds = 0;
  for (auto _ : state) {
    travon::TModulsList list;
    travon::TRS485IFC* ifc = list.AddInterface("TRS485IFC")->Interface;
    ifc->SetCom(sim.PortName());
    ifc->SetBaud(19200);
    ifc->SetActive(true);
    if (!ifc->GetActive()) {
      state.SkipWithError("port does not open");
      return;
    }
    QuietWindow window;
    travon::TCardSearch search(window);
    const auto& bus = *ifc->BusMaster;
    const double per_request_ms = bus.PreSendDelay.load() + travon::TransmitWaitMs(9, 19200) + 2.0;
    const double silent = 256 - 2 + 1;  // silent addresses and the end marker
    floor_seconds = (256 * search.PaceMs + 257 * per_request_ms + silent * bus.Timeout.load()) / 1000.0;
    const auto start = Clock::now();
    search.SearchModules(list, ifc, 255);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (ifc->Count() != 2) state.SkipWithError("the two cards were not found");
    list.Clear();
  }
  state.counters["search_s"] = seconds;
  state.counters["floor_s"] = floor_seconds;
  state.counters["over_floor_%"] = (seconds / floor_seconds - 1) * 100;
}
BENCHMARK(BM_FullSearch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
