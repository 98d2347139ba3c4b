// Reservation and release on a large network, and loading the bus sections of a large model INI.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bus/moduls_list.h"
#include "dispatcher/dispatcher.h"

namespace {

using travon::TBDispatcher;
using travon::TGAUser;

constexpr int kSections = 20000;
constexpr int kUsers = 500;
constexpr int kHeldPerUser = 8;
constexpr int kFirstUser = 1000;

// 20,000 sections and 500 users; every user holds 8 sections spread over the whole table.
class Network {
 public:
  Network() {
    for (int u = 0; u < kUsers; ++u) {
      auto user = std::make_unique<TGAUser>();
      user->ID = kFirstUser + u;
      user->SetUserNr(kFirstUser + u);
      dispatcher.GAUsers->Add(std::move(user));
    }
    for (int s = 1; s <= kSections; ++s) dispatcher.Bestand->NewItem(s, 0);
    for (int u = 0; u < kUsers; ++u) {
      std::string list;
      std::string excluded;
      for (int k = 0; k < kHeldPerUser; ++k) {
        const int section = 1 + u + k * (kSections / kHeldPerUser);
        list += (k ? "," : "") + std::to_string(section);
        excluded += (k ? ",-" : "-") + std::to_string(section);
      }
      lists.push_back(list);
      all_but.push_back(excluded);
      dispatcher.Anmelden(kFirstUser + u, list);
    }
  }

  TBDispatcher dispatcher;
  std::vector<std::string> lists;    // each user's sections
  std::vector<std::string> all_but;  // the same, negated: a release that keeps every section
};

// Reserving sections the user already holds: every lookup runs, nothing changes.
void BM_Anmelden(benchmark::State& state) {
  Network net;
  int u = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(net.dispatcher.Anmelden(kFirstUser + u, net.lists[static_cast<std::size_t>(u)]));
    u = (u + 1) % kUsers;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Anmelden);

// Releasing everything but the listed sections, with all held sections listed: the whole table
// is scanned and nothing changes.
void BM_Freigeben(benchmark::State& state) {
  Network net;
  int u = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(net.dispatcher.Freigeben(kFirstUser + u, net.all_but[static_cast<std::size_t>(u)]));
    u = (u + 1) % kUsers;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Freigeben);

// A full release followed by the reservation of the same sections, as a timetable does.
void BM_FreigebenAnmelden(benchmark::State& state) {
  Network net;
  int u = 0;
  for (auto _ : state) {
    net.dispatcher.Freigeben(kFirstUser + u, "");
    benchmark::DoNotOptimize(net.dispatcher.Anmelden(kFirstUser + u, net.lists[static_cast<std::size_t>(u)]));
    u = (u + 1) % kUsers;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreigebenAnmelden);

// The text command of a timetable line, tokenizer included.
void BM_TextCommand(benchmark::State& state) {
  Network net;
  const std::string command = "!ANMELDEN(" + std::to_string(kFirstUser) + "," + net.lists[0] + ",)";
  std::string answer;
  for (auto _ : state) {
    net.dispatcher.TextCommand(command, answer);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextCommand);

// A model INI with 16 interfaces of 64 cards each, cycling through the card classes.
std::string LargeModelIni() {
  const char* classes[] = {"TVex02", "TVex01", "TDun01", "TIFCPorts", "TRS485Dummy"};
  std::string text = "[Modell]\r\nName=Gross\r\n\r\n";
  for (int i = 0; i < 16; ++i) {
    const std::string n = std::to_string(i);
    text += "[Settings_IFK" + n + "]\r\nClassName=TSer485BusIFC\r\nCom=/dev/ttyUSB" + n +
            "\r\nBaud=19200\r\nModulCount=64\r\nIFCNr=" + n +
            "\r\nAdresse=$00\r\nEnabled=-1\r\nHinweis=\r\nChipIdent=\r\nTimeout=200\r\nPollPriority=10\r\n\r\n";
  }
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 64; ++j) {
      const std::string n = std::to_string(i);
      text += "[Modul_" + n + "_" + std::to_string(j) + "]\r\nAdresse=" + std::to_string(j + 1) +
              "\r\nClassName=" + classes[j % 5] + "\r\nIFCNr=" + n +
              "\r\nEnabled=-1\r\nPolling=-1\r\nBezeichnung=Karte\r\nHinweis=\r\nChipIdent=\r\n\r\n";
    }
  }
  return text;
}

void BM_LoadModelIni(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("travon_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Gross.INI").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << LargeModelIni();
  }
  travon::TModulsList list;
  for (auto _ : state) {
    list.LoadFromFile(path);
    benchmark::DoNotOptimize(list.Count());
  }
  state.counters["entries"] = list.Count();
  list.Clear();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadModelIni)->Unit(benchmark::kMillisecond);

}  // namespace
