#pragma once
// The card simulator lives in simulator/ (it is also the program TravonSim); the tests use it
// under their own namespace.

#include "simulator/card_simulator.h"

namespace travon::test {
using sim::CardSimulator;
using sim::SimAnswer;
using sim::SimFrame;
using sim::SimulatedCard;
}  // namespace travon::test
