// Cost of one executed timetable line on a 10,000-line script: arithmetic, comparisons, jumps to
// labels anywhere in the script, comments, and throttle commands routed through a real interface
// to a throttle card (the interface is off, so nothing waits for the wire).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bus/moduls_list.h"
#include "control/script/timetable_script.h"
#include "dispatcher/dispatcher.h"

namespace {

constexpr int kLines = 10000;

std::vector<std::string> TenThousandLines() {
  std::vector<std::string> lines;
  lines.push_back(":TOP LET X = 0");
  lines.push_back("LET Y = 0");
  while (static_cast<int>(lines.size()) < kLines - 1) {
    const int n = static_cast<int>(lines.size());
    switch (n % 8) {
      case 0: lines.push_back(":L" + std::to_string(n) + " LET X = X + VR - 3 // step"); break;
      case 1: lines.push_back("IF X >= 100000 THEN"); break;
      case 2: lines.push_back("LET X = 0"); break;
      case 3: lines.push_back("!FAHRSTUFE(0,$21,2,VR)"); break;
      case 4: lines.push_back("IFNOT Y<>1"); break;
      case 5: lines.push_back(n + 3 < kLines - 1 ? "GOTO L" + std::to_string(n + 3) : "GOTO TOP"); break;
      case 6: lines.push_back("LET Y = -Y + RL"); break;
      default: lines.push_back("// a comment line"); break;
    }
  }
  lines.push_back("GOTO TOP");
  return lines;
}

void BM_ExecutedLine(benchmark::State& state) {
  travon::TBDispatcher dispatcher;
  travon::TRS485IFC* ifc = dispatcher.ModulsList->AddInterface("TRS485IFC")->Interface;
  dispatcher.ModulsList->AddModule("TDUN01", ifc, 0x21);
  travon::TimetableScript script(&dispatcher);
  script.BuildExternalMap();
  script.SetScript(TenThousandLines());
  for (auto _ : state) script.Step();
  if (!script.LastFailure().empty()) state.SkipWithError(script.LastFailure().c_str());
  state.SetItemsProcessed(state.iterations());
  state.counters["lines"] = script.LineCount();
}
BENCHMARK(BM_ExecutedLine);

}  // namespace
