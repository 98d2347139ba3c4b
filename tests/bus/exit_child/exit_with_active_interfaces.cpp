// Switches an interface on for each port named on the command line, each with a port card that
// is polled in every cycle, waits until replies flow on all of them, writes "exit" and ends
// through exit() with the interfaces still on and busy.
//   bus_exit_child [--pause] PORT...
// With --pause the main thread first stops running handed-over work for a moment, so the bus
// threads and the ports' event threads are all waiting to hand work over when exit() runs.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_master.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_ifc.h"
#include "core/main_thread.h"

int main(int argc, char** argv) {
  using namespace travon;
  travon::SetMainThread();
  bool pause = false;
  std::vector<std::string> ports;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pause") == 0) {
      pause = true;
    } else {
      ports.emplace_back(argv[i]);
    }
  }
  if (ports.empty()) {
    std::fprintf(stderr, "usage: bus_exit_child [--pause] PORT...\n");
    return 2;
  }

  // Never released: exit() leaves them as they are, switched on.
  std::vector<std::unique_ptr<TRS485IFC>> interfaces;
  std::vector<int> replies(ports.size(), 0);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    auto ifc = std::make_unique<TRS485IFC>();
    ifc->SetCom(ports[i]);
    ifc->BusMaster->SetPollPriority(1);
    std::unique_ptr<TBaseModul> card = std::make_unique<TIFCPorts>(ifc->BusMaster.get(), 0x21);
    TBaseModul* joined = card.get();
    joined->OnChange = [&replies, i](TBaseModul*) { ++replies[i]; };
    if (ifc->AddModule(card) < 0) {
      std::fprintf(stderr, "card refused on %s\n", ports[i].c_str());
      return 3;
    }
    ifc->SetActive(true);
    if (!ifc->GetActive()) {
      std::fprintf(stderr, "interface on %s did not switch on\n", ports[i].c_str());
      return 3;
    }
    joined->SetActive(true);
    interfaces.push_back(std::move(ifc));
  }

  const bool flowing = WaitRunningJobs(
      [&] {
        for (const int count : replies) {
          if (count < 5) return false;
        }
        return true;
      },
      std::chrono::steady_clock::now() + std::chrono::seconds(30));
  if (!flowing) {
    std::fprintf(stderr, "no replies\n");
    return 4;
  }
  if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::fputs("exit\n", stdout);
  std::fflush(stdout);
  std::exit(0);
}
