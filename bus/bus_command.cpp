#include "bus/bus_command.h"

#include <utility>

namespace travon {

TBusCommand::TBusCommand(std::string text, TBusCallback callback)
    : Text(std::move(text)), Callback(std::move(callback)) {}

TBusCommand::TBusCommand(TBaseModul* owner) : Owner(owner), PollEnabled(true) {}

void TBusCommand::SetAddress(int address) {
  if (Text.size() <= 2) return;
  static const char kDigits[] = "0123456789ABCDEF";
  const int byte = address & 0xFF;
  Text[1] = kDigits[byte >> 4];
  Text[2] = kDigits[byte & 0x0F];
}

}  // namespace travon
