#pragma once
// An interface on the card simulator: cards with their models, and the frames an action puts
// on the wire.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/bus_master.h"
#include "bus/rs485_ifc.h"
#include "core/main_thread.h"
#include "tests/bus/card_test_util.h"
#include "tests/support/card_simulator.h"

namespace travon::test {

class WireFixture {
 public:
  WireFixture() {
    SetMainThread();
    ifc.SetCom(sim.PortName());
    ifc.BusMaster->Timeout = 2000;  // a loaded machine may answer late; a reply ends the wait at once
    sim.SetReply(kMarker, "#FE010000");
  }
  ~WireFixture() { ifc.SetActive(false); }

  // Registers a card (switched on, poll requests as given) with its model at the same address.
  template <typename Card>
  Card* Add(int address, std::shared_ptr<SimulatedCard> model, bool polling) {
    std::unique_ptr<TBaseModul> owned = std::make_unique<Card>(ifc.BusMaster.get(), address);
    auto* card = static_cast<Card*>(owned.get());
    if (ifc.AddModule(owned) < 0) ADD_FAILURE() << "card refused";
    if (!polling) card->SetPolling(false);
    card->SetActive(true);
    if (model) sim.SetCard(address, std::move(model));
    return card;
  }

  bool SwitchOn() {
    ifc.SetActive(true);
    return ifc.GetActive();
  }

  // Runs the action and returns the frames the cards received for it, in order. While the
  // interface is on, a marker request queued after the action bounds the wait.
  std::vector<std::string> FramesOf(const std::function<void()>& action) {
    sim.ClearFrames();
    action();
    if (!ifc.AddCommand(kMarker)) return sim.FrameTexts();
    if (!WaitFor([&] {
          const auto texts = sim.FrameTexts();
          return !texts.empty() && texts.back() == kMarker;
        }))
      ADD_FAILURE() << "marker request never arrived";
    auto texts = sim.FrameTexts();
    if (!texts.empty() && texts.back() == kMarker) texts.pop_back();
    return texts;
  }

  static constexpr const char* kMarker = "?FE010000";
  CardSimulator sim;
  TRS485IFC ifc;
};

// One row of a frame table: state before, the action (a text command through the interface,
// or a call), and the exact requests the cards receive.
template <typename Card>
struct FrameRow {
  std::string command;
  std::function<void(Card&)> setup;
  std::function<void(Card&)> action;
  std::vector<std::string> frames;
};

// Checks every row with the interface on (frames as given) and off (no frame at all).
template <typename Card, typename Model>
void CheckFrameTable(int address, const std::vector<FrameRow<Card>>& rows, bool polling = false) {
  ErrorLog errors;  // refused rows report; no request may time out
  for (bool interface_on : {true, false}) {
    WireFixture wire;
    Card* card = wire.Add<Card>(address, std::make_shared<Model>(), polling);
    if (interface_on) {
      ASSERT_TRUE(wire.SwitchOn());
      wire.FramesOf([] {});  // let start-up requests pass
    }
    for (const auto& row : rows) {
      SCOPED_TRACE((row.command.empty() ? std::string("(call)") : row.command) +
                   (interface_on ? " interface on" : " interface off"));
      if (row.setup) row.setup(*card);
      const auto frames = wire.FramesOf([&] {
        if (row.action) {
          row.action(*card);
        } else {
          std::string answer;
          wire.ifc.TextCommand(row.command, answer);
        }
      });
      EXPECT_EQ(frames, interface_on ? row.frames : std::vector<std::string>{});
    }
  }
  for (const auto& message : errors.Texts()) EXPECT_EQ(message.find("TimeOut"), std::string::npos) << message;
}

}  // namespace travon::test
