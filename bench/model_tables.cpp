// Loading and saving the track-network tables: 20,000 sections, 20,000 points and 2,000 paths,
// and the same network at smaller sizes to show that a load grows linearly with the records.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/bench_folder.h"
#include "core/track_network.h"

namespace {

using namespace travon;
using travon::bench::BenchFolder;

// sections track sections and as many points, one path per ten sections with eight points each.
void FillNetwork(TGleisNetz& net, int sections) {
  // Clearing first means the table holds only these records; 2500 sections give 2500 sections,
  // 2500 points and 250 paths, 5250 records.
  net.Clear();
  for (int i = 1; i <= sections; ++i) {
    auto ga = std::make_unique<TGN_GA>();
    ga->ID = i;
    ga->GANr = 100 + i;
    ga->GLNr = i % 7;
    ga->Caption = "Abschnitt " + std::to_string(i);
    // The literal is split so that the hex escapes for the UTF-8 bytes do not swallow the
    // following "b" and "e", which are hex digits.
    ga->Description = "Gleis \xC3\xBC" "ber Br\xC3\xBC" "cke";
    net.GAs.Add(std::move(ga));

    auto p = std::make_unique<TGN_GAPunkt>();
    p->ID = i;
    p->PktNr = i;
    p->GANr = 100 + i;
    p->IDGA = i;
    // The first point's predecessor is 0, and the last point's successor is one past the last
    // section.
    p->IDGAVor = i - 1;
    p->IDGANach = i + 1;
    // The caption holds a ';', the same character that separates the path points below.
    p->Caption = "P;" + std::to_string(i);
    p->KoordX = i * 1.25;
    p->KoordY = 1000.0 / i;
    net.Punkte.Add(std::move(p));
  }
  for (int i = 1; i <= sections / 10; ++i) {
    auto s = std::make_unique<TGN_GASpur>();
    s->ID = i;
    s->IDGA = i;
    s->GANr = 100 + i;
    s->PVon = i;
    s->PNach = i + 1;
    s->Caption = "Spur " + std::to_string(i);
    for (int k = 0; k < 8; ++k) {
      if (k) s->Poly += ';';
      // For i = 1 this gives "1.5,0;11.5,20;...;71.5,140".
      s->Poly += std::to_string(10 * k + i) + ".5," + std::to_string(20 * k);
    }
    net.Spuren.Add(std::move(s));
  }
}

void BM_SaveNetwork(benchmark::State& state) {
  BenchFolder folder;
  TGleisNetz net;
  FillNetwork(net, static_cast<int>(state.range(0)));
  const std::string name = folder.path() + "/Bench.*";
  // Each iteration writes the same name, so the files are overwritten each time.
  for (auto _ : state) net.SaveToFile(name);
  state.SetComplexityN(state.range(0));
  state.counters["records"] = static_cast<double>(net.GAs.Count() + net.Punkte.Count() + net.Spuren.Count());
}

void BM_LoadNetwork(benchmark::State& state) {
  BenchFolder folder;
  const std::string name = folder.path() + "/Bench.*";
  {
    TGleisNetz source;
    FillNetwork(source, static_cast<int>(state.range(0)));
    source.SaveToFile(name);
  }
  TGleisNetz net;
  for (auto _ : state) {
    net.LoadFromFile(name);
    benchmark::DoNotOptimize(net.Spuren.Count());
  }
  // The count is checked after the repeated loads into the same object, so a load that keeps or
  // loses sections fails the run.
  if (net.GAs.Count() != state.range(0)) state.SkipWithError("sections lost on load");
  state.SetComplexityN(state.range(0));
  state.counters["records"] = static_cast<double>(net.GAs.Count() + net.Punkte.Count() + net.Spuren.Count());
}

// The four sizes double each time, and Complexity fits the times against the N set by
// SetComplexityN.
BENCHMARK(BM_SaveNetwork)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadNetwork)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
