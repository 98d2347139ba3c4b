// The open of a model folder that someone filled with planted save names: 5,000 commit records of
// this machine (a dead process, content that is no record), 5,000 of another machine and 5,000
// temporary names, beside a model. What the open checks per name must stay cheap.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_folder.h"
#include "core/error_channel.h"
#include "core/file_replacement.h"

namespace {

using namespace travon;
using travon::bench::BenchFolder;

pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

std::string Name(const std::string& file, std::string_view mark, const SaveMaker& maker, int n) {
  return "." + file + std::string(mark) + MakerText(maker) + "_" + std::to_string(n);
}

void BM_OpenFolderWithPlantedNames(benchmark::State& state) {
  BenchFolder dir;
  std::ofstream(dir.path() + "/Demo.INI") << "[Modell]\r\nName=Demo\r\n";
  const int count = static_cast<int>(state.range(0));
  const SaveMaker dead{DeadPid(), 1, ThisMachine()};
  const SaveMaker elsewhere{dead.Pid, 1, "0badf00d"};
  for (int i = 0; i < count; ++i) {
    std::ofstream(dir.path() + "/" + Name("Demo", kRecordMark, dead, i)) << "planted";
    std::ofstream(dir.path() + "/" + Name("Demo", kRecordMark, elsewhere, i)) << "planted";
    std::ofstream(dir.path() + "/" + Name("Brief" + std::to_string(i) + ".odt", kTempMark, dead, i)) << "planted";
  }
  const ScopedErrorHook quiet(nullptr, [](const std::string&, std::uint8_t) {});
  for (auto _ : state) RecoverModelFolder(dir.path() + "/Demo.INI");
  state.SetLabel(std::to_string(3 * count) + " planted names");
}
BENCHMARK(BM_OpenFolderWithPlantedNames)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
