#pragma once
// Helpers of the card tests: counted events and reply frames (error reports and waits come
// from the shared bus test helpers).

#include <string>
#include <vector>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "tests/bus/bus_test_helpers.h"

namespace travon::test {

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
