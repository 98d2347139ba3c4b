/*
 * Builds bus requests and writes a card's address into a request's text.
 */
#include "bus/bus_command.h"

#include <utility>

#include "core/conversions.h"

namespace travon {

TBusCommand::TBusCommand(std::string text, TBusCallback callback)
    : Text(std::move(text)), Callback(std::move(callback)) {}

TBusCommand::TBusCommand(TBaseModul* owner) : Owner(owner), PollEnabled(true) {}

void TBusCommand::SetAddress(int address) {
  if (Text.size() <= 2) return;
  // Only the low byte is written, so address 0x1A3 puts "A3" into characters 2 and 3.
  Text.replace(1, 2, IntToHexSep(address & 0xFF, 2, ""));
}

}  // namespace travon
