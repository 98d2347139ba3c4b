#pragma once
// Which cards the simulator serves: those of one interface of a model INI file, or cards named
// on the command line ("Dun01:0x20").

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator/simulated_cards.h"

namespace travon::sim {

// One card to simulate: its card class name ("TDun01", "TVex02", ...) and its bus address.
struct SimCardSpec {
  std::string ClassName;
  int Address = 0;
};

// The cards registered with interface `interface_index` (its position in the model's interface
// list), read by the model's own interface list. False with a message in `error` when the file
// is missing or damaged, or the model has no such interface.
bool ReadModelCards(const std::string& ini_file, int interface_index, std::vector<SimCardSpec>& cards,
                    std::string& error);

// "TYPE:ADDRESS": a card type with or without the leading "T", any case ("dun01", "TVex02",
// "IFCPorts"), and an address as "$20", "0x20" or decimal 32. Nullopt when it is not one.
std::optional<SimCardSpec> ParseCardSpec(const std::string& text);

// A number typed or given on the command line: decimal digits, or hexadecimal after "$" or
// "0x"; -1 when the text is none of these or the value is above `max`.
int ParseSimNumber(const std::string& text, int max);

// The simulated card for a card class name (any case, "T" optional); null for a type the
// simulator does not model.
std::shared_ptr<SimulatedCardBase> MakeSimulatedCard(const std::string& class_name);

// The class name as the interface list writes it ("TDun01"), or empty for an unknown type.
std::string CanonicalCardClass(const std::string& class_name);

}  // namespace travon::sim
