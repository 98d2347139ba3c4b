// The control program's main window: one polling tick of Timer1 over 500 live controls on an
// active interface (target: well under 5 ms, so the main thread keeps handing the bus replies
// over), and the time to load the demo model.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "bus/dun01.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/gui/quarnel.h"
#include "core/main_thread.h"
#include "tests/control/control_model.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

namespace {

using travon::TfrmQuarnel;
using namespace std::chrono_literals;

// 250 occupancy labels and 250 light-barrier selectors on one throttle card.
std::vector<travon::test::SectionText> FiveHundredPolledControls() {
  std::vector<travon::test::SectionText> sections;
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(1000 + i);
    const std::string top = "TopLeft=" + std::to_string(20 * (i / 10)) + "," + std::to_string(100 * (i % 10));
    char channel[3];
    if (i % 2 == 0) {
      std::snprintf(channel, sizeof channel, "%02d", 1 + (i / 2) % 4);
      sections.push_back({"lbl" + n, {"ClassName=TLabel", std::string("Hint=GBM000A") + channel, top,
                                      "HeightWidth=16,90", "GANr=" + std::to_string(1 + i / 2)}});
    } else {
      std::snprintf(channel, sizeof channel, "%02d", 1 + (i / 2) % 8);
      sections.push_back({"cboLSEvent" + n, {"ClassName=TComboBox", std::string("Hint=LS000A") + channel, top,
                                             "HeightWidth=21,90"}});
    }
  }
  return sections;
}

// arg 0: the cards' state stays, so no control changes; arg 1: every detector and light barrier
// flips between ticks, so every control changes its colour; arg 2: as 1 on a shown window, with
// the repaint that follows the tick (offscreen).
void BM_Timer1TickOver500Controls(benchmark::State& state) {
  travon::test::CardSimulator sim;
  sim.SetCard(0x0A, std::make_shared<travon::test::SimulatedDun01>());
  travon::test::ControlModel model;
  model.AddInterface(sim.PortName(), {{"TDUN01", 0x0A}});
  model.AddSections(FiveHundredPolledControls());
  model.SetTrackSections(250);
  model.Write();
  travon::testing::ScopedScriptedDialogs dialogs;
  TfrmQuarnel window;
  window.DestroyPause = 0ms;
  window.LoadModell(model.IniPath());
  window.Timer1->stop();  // ticks are run by the benchmark
  if (window.PolledControls().size() != 500 || !window.SetInterfacesActive(true)) {
    state.SkipWithError("the model did not load or connect");
    return;
  }
  auto* card = static_cast<travon::TDun01*>(window.ModulsList().GetInterface(0)->Items(0));
  const bool flip = state.range(0) >= 1;
  const bool paint = state.range(0) == 2;
  if (paint) {
    window.resize(1100, 900);
    window.show();
    QCoreApplication::processEvents();
  }
  card->Polling = false;
  for (auto _ : state) {
    if (flip) {
      state.PauseTiming();
      card->GBM ^= 0x0F;
      card->LS ^= 0xFF;
      state.ResumeTiming();
    }
    window.Timer1Timer();
    if (paint) window.repaint();
  }
  state.SetLabel(paint  ? "every control changes colour, with the repaint"
                 : flip ? "every control changes colour"
                        : "no control changes");
  window.SetInterfacesActive(false);
}
BENCHMARK(BM_Timer1TickOver500Controls)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_LoadDemoModel(benchmark::State& state) {
  travon::test::TempFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(TRAVON_SOURCE_DIR "/models/Demo"))
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
  travon::testing::ScopedScriptedDialogs dialogs;
  TfrmQuarnel window;
  window.DestroyPause = 0ms;
  for (auto _ : state) {
    window.LoadModell(folder / "Demo.INI");
    if (!window.Timer1->isActive()) state.SkipWithError("the demo model did not load");
  }
  state.SetLabel(std::to_string(window.LayoutControls().size()) + " live controls");
}
BENCHMARK(BM_LoadDemoModel)->Unit(benchmark::kMillisecond);

}  // namespace
