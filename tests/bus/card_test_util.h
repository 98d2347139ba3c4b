#pragma once
// Helpers of the card tests: captured error reports and counted events.

#include <string>
#include <vector>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "core/error_channel.h"

namespace travon::test {

// Collects every ShowError report while it lives.
class ErrorCapture {
 public:
  ErrorCapture() : hook_(this, [this](const std::string& msg, std::uint8_t) { messages.push_back(msg); }) {}
  std::vector<std::string> messages;

 private:
  ScopedErrorHook hook_;
};

// Counts the calls of a notify event it is bound to.
struct EventCounter {
  int count = 0;
  TNotifyEvent Bind() {
    return [this](TBaseModul*) { ++count; };
  }
};

// A data reply frame "#" AA CC HH LL with its line end.
inline std::string Reply(const std::string& aa_cc_hh_ll) { return "#" + aa_cc_hh_ll + "\r\n"; }

}  // namespace travon::test
