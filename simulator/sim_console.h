#pragma once
// The simulator's typed commands: show the cards, change the occupancy detectors and light
// barriers of the throttle cards, and report what the programs changed on the cards (outputs
// switched, pulses, throttles) since the last look.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simulator/simulated_cards.h"

namespace travon::sim {

class SimConsole {
 public:
  // A card the console shows and changes; `class_name` as the interface list writes it.
  void AddCard(int address, const std::string& class_name, std::shared_ptr<SimulatedCardBase> card);

  // Runs one typed line and returns the text to print (each line ended by "\n").
  // `quit` is set by "quit".
  std::string Execute(const std::string& line, bool& quit);

  // Lines describing every change the programs made to the cards since the last call.
  std::string Changes();

  static std::string HelpText();
  std::string ShowText() const;

 private:
  struct Entry {
    int Address;
    std::string ClassName;
    std::shared_ptr<SimulatedCardBase> Card;
  };
  // What Changes compares: outputs, pulse counts, throttle bytes and stop codes.
  struct Snapshot {
    int Outputs = 0;
    std::vector<int> Pulses;
    std::vector<int> Throttles;
    std::vector<int> StopCodes;
  };

  std::string SetInput(const std::vector<std::string>& words, bool detector);
  const Entry* ThrottleCard(const std::string& address, std::string& error) const;
  static Snapshot Take(const Entry& entry);

  std::vector<Entry> entries_;
  std::map<int, Snapshot> last_;
};

// "$2A"
std::string AddressText(int address);
// "forward 12", "backward 5" or "stop (0)": direction and speed step of a throttle byte.
std::string ThrottleText(int byte);

}  // namespace travon::sim
