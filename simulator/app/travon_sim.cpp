// TravonSim: the cards of a layout on a pseudo-terminal, for trying the programs without one.
// It links the terminal at the path given with --link, so a model's interface can name that path
// as its port, and registers that link in the user's runtime folder while it runs (the programs'
// port lists offer it from there). It serves the cards of one interface of a model (or cards named
// on the command line), prints what the programs change on the cards, and takes typed commands
// that change the occupancy detectors and light barriers (type "help").

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "bus/device_number.h"
#include "bus/simulator_links.h"
#include "bus/terminal_users.h"
#include "core/main_thread.h"
#include "core/runtime_folder.h"
#include "simulator/card_simulator.h"
#include "simulator/model_cards.h"
#include "simulator/sim_console.h"

namespace {

using namespace travon::sim;
namespace fs = std::filesystem;

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void Print(const std::string& text) {
  if (text.empty()) return;
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// The usage: on stdout when it was asked for, on stderr after a wrong command line.
int Usage(const char* message) {
  if (message) std::fprintf(stderr, "TravonSim: %s\n", message);
  std::FILE* out = message ? stderr : stdout;
  std::fputs(
      "usage: TravonSim --link PATH [--model FILE.INI [--interface N]] [--card TYPE:ADDRESS]...\n"
      "  --link PATH       the pseudo-terminal is linked at PATH: the port name for the model's interface\n"
      "                    (the programs' port lists offer it while the simulator runs)\n"
      "  --model FILE.INI  serve the cards of the model's interface N (default 0)\n"
      "  --card TYPE:ADDR  serve one more card, e.g. Dun01:0x20, Vex02:0x30, Vex01:0x31, IFCPorts:0x00\n"
      "Type \"help\" at the simulator for its commands.\n",
      out);
  return message ? 2 : 0;
}

struct Options {
  std::string Link;
  std::string Model;
  int Interface = 0;
  std::vector<SimCardSpec> Cards;
};

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      error.clear();
      return false;
    }
    if (!has_value) {
      error = "missing value after " + arg;
      return false;
    }
    const std::string value = argv[++i];
    if (arg == "--link") {
      options.Link = value;
    } else if (arg == "--model") {
      options.Model = value;
    } else if (arg == "--interface") {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || n < 0 || n > 255) {
        error = "not an interface number: " + value;
        return false;
      }
      options.Interface = static_cast<int>(n);
    } else if (arg == "--card") {
      const auto named = ParseCardSpec(value);
      if (!named) {
        error = "not a card (TYPE:ADDRESS with a type Dun01, Vex01, Vex02 or IFCPorts): " + value;
        return false;
      }
      options.Cards.push_back(*named);
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (options.Link.empty()) {
    error = "--link PATH is missing";
    return false;
  }
  return true;
}

// Why `link` is not this simulator's to take; empty when it is: nothing is there, or a link that
// leads to nothing (left by a simulator that was killed) or to this simulator's own terminal. A
// link that leads to something that exists stays: a pseudo-terminal exists only while the program
// that serves it runs, whatever runtime folder that program sees.
std::string LinkRefusal(const std::string& link, const std::string& own_terminal) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0) {
    return errno == ENOENT ? std::string() : "cannot look at " + link + ": " + std::strerror(errno);
  }
  if (!S_ISLNK(st.st_mode)) return link + " exists and is not a link; it is left alone";
  if (::stat(link.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return {};
    return "cannot tell where " + link + " leads: " + std::strerror(errno) + "; start this one with another --link";
  }
  struct stat own {};
  if (S_ISCHR(st.st_mode) && ::stat(own_terminal.c_str(), &own) == 0 && st.st_rdev == own.st_rdev) return {};
  std::error_code ec;
  fs::path target = fs::canonical(link, ec);
  if (ec) target = fs::read_symlink(link, ec);
  const std::string ended = "start this one with another --link, or remove " + link +
                            " if a simulator that has ended left it there";
  if (!S_ISCHR(st.st_mode) || !travon::IsPseudoTerminal(st.st_rdev)) {
    return link + " leads to " + target.string() + ", which exists; " + ended;
  }
  const std::optional<travon::TerminalServer> server = travon::PseudoTerminalServer(st.st_rdev);
  if (!server) return link + " leads to " + target.string() + ", a terminal that is still served; " + ended;
  return link + " leads to " + target.string() + ", a terminal that " + server->Program + " (pid " +
         std::to_string(server->Pid) + ") serves; " +
         (server->Program == "TravonSim" ? std::string("start this one with another --link") : ended);
}

// Links the terminal at `link`, replacing a link that leads to nothing. The link goes with the
// simulator, unless another simulator has linked its own terminal there meanwhile.
bool MakeLink(CardSimulator& simulator, const std::string& link, std::string& error) {
  try {
    simulator.LinkAt(link);
  } catch (const fs::filesystem_error& e) {
    error = "cannot link " + link + ": " + e.code().message();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  travon::SetMainThread();
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) return Usage(error.empty() ? nullptr : error.c_str());

  std::vector<SimCardSpec> cards;
  if (!options.Model.empty() && !ReadModelCards(options.Model, options.Interface, cards, error)) {
    std::fprintf(stderr, "TravonSim: %s\n", error.c_str());
    return 1;
  }
  cards.insert(cards.end(), options.Cards.begin(), options.Cards.end());

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  CardSimulator simulator;
  simulator.SetRecordFrames(false);
  SimConsole console;
  std::string served;
  for (const SimCardSpec& named : cards) {
    auto card = MakeSimulatedCard(named.ClassName);
    if (!card) {
      Print("TravonSim: " + named.ClassName + " at " + AddressText(named.Address) + " is not simulated\n");
      continue;
    }
    simulator.SetCard(named.Address, card);
    console.AddCard(named.Address, CanonicalCardClass(named.ClassName), card);
    served += (served.empty() ? "" : ", ") + CanonicalCardClass(named.ClassName) + " " + AddressText(named.Address);
  }
  // The link is checked, made and registered under the lock of its folder: a link that leads to a
  // running simulator's terminal stays that simulator's, whatever runtime folder either sees.
  const std::string runtime = travon::UserRuntimeFolder();
  std::string problem = travon::MakeRuntimeFolder(runtime);
  {
    std::error_code ec;
    const fs::path parent = fs::path(options.Link).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
  }
  std::optional<travon::SimulatorLinkLock> link_lock;
  try {
    link_lock.emplace(options.Link, [](const std::string& folder) {
      std::fprintf(stderr,
                   "TravonSim: waiting for %s, which another program holds locked (a simulator that takes its "
                   "link there)\n",
                   folder.c_str());
    });
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "TravonSim: cannot take %s: %s; start this one again, or with another --link\n",
                 options.Link.c_str(), e.what());
    return 1;
  }
  // Registered in any of the user's runtime folders, whichever this shell sees.
  if (const std::optional<travon::RunningSimulator> other = travon::SimulatorAt(travon::UserRuntimeFolders(), options.Link)) {
    std::fprintf(stderr, "TravonSim: %s is the link of the simulator that runs as pid %d; start this one with another --link\n",
                 options.Link.c_str(), static_cast<int>(other->Pid));
    return 1;
  }
  if (const std::string refusal = LinkRefusal(options.Link, simulator.PortName()); !refusal.empty()) {
    std::fprintf(stderr, "TravonSim: %s\n", refusal.c_str());
    return 1;
  }
  if (!MakeLink(simulator, options.Link, error)) {
    std::fprintf(stderr, "TravonSim: %s\n", error.c_str());
    return 1;
  }
  // Registered after the link is made and unregistered before it goes (declared after the simulator).
  std::optional<travon::SimulatorRegistration> registration;
  if (problem.empty()) {
    try {
      registration.emplace(runtime, options.Link, simulator.PortName());
    } catch (const std::runtime_error& e) {
      problem = e.what();
    }
  }
  link_lock.reset();
  if (!problem.empty()) {
    // Unregistered, the port lists do not find it; a program that names the link still opens it.
    std::fprintf(stderr, "TravonSim: the port lists will not offer %s: %s\n", options.Link.c_str(), problem.c_str());
  }
  Print("TravonSim: " + (served.empty() ? std::string("no cards") : served) + " on " + options.Link + " (" +
        simulator.PortName() + ").\nType help for the commands.\n");

  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  bool reading = true;
  bool quit = false;
  std::string pending;
  while (!g_stop && !quit) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&in, reading ? 1 : 0, 200);
    if (ready > 0 && (in.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[512];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while (!quit && (end = pending.find('\n')) != std::string::npos) {
          const std::string line = pending.substr(0, end);
          pending.erase(0, end + 1);
          Print(console.Execute(line, quit));
        }
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input: Ctrl-D at a terminal ends the simulator; without a terminal it goes on
        // serving until it is stopped.
        reading = false;
        if (terminal) quit = true;
      }
    }
    Print(console.Changes());
  }
  Print("TravonSim: stopped.\n");
  return 0;
}
