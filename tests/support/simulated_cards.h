#pragma once
// The simulated cards live in simulator/; the tests use them under their own namespace.

#include "simulator/simulated_cards.h"
#include "tests/support/card_simulator.h"

namespace travon::test {
using sim::SimulatedCardBase;
using sim::SimulatedDun01;
using sim::SimulatedIfcPorts;
using sim::SimulatedVex01;
using sim::SimulatedVex02;
}  // namespace travon::test
