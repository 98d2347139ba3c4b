#pragma once
// The card dialogs on the card simulator: an interface on a pseudo-terminal with one card and
// its model, the dialog bound to the card, and waits that run the event loop (timers, replies).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/window/card_dialog.h"
#include "config/window/card_dialog_factory.h"
#include "core/main_thread.h"
#include "tests/bus/wire_fixture.h"
#include "tests/support/error_log.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/simulated_cards.h"

namespace travon::test {

// Runs the event loop until the condition holds (bounded so a broken test cannot hang).
inline bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kWaitBound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    ProcessMessagesFor(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs the event loop for the given time.
inline void RunFor(std::chrono::milliseconds duration) { ProcessMessagesFor(duration); }

template <typename Card, typename Model, typename Dialog>
class DialogFixture : public ::testing::Test {
 protected:
  // The card at `address`, switched on or off, its dialog bound; the interface on or off.
  // Called through ASSERT_NO_FATAL_FAILURE: a set-up that fails ends the test.
  void Build(int address, bool card_active, bool interface_on) {
    // A reply ends the wait at once; the long time-out only keeps a busy machine from failing.
    wire.ifc.BusMaster->Timeout = 5000;
    card = wire.Add<Card>(address, model, false);
    if (interface_on) {
      ASSERT_TRUE(wire.SwitchOn());
      card->SetActive(false);
      wire.FramesOf([] {});
    }
    if (card_active) {
      card->SetActive(true);
      wire.FramesOf([] {});  // start-up queries and their replies pass
    } else {
      card->SetActive(false);
    }
    // As the main window makes a card's dialog: by the card's class name, bound to the card.
    std::unique_ptr<TCardDialog> made = NewCardDialog(card->ClassName());
    dialog = dynamic_cast<Dialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    made->SetModule(card);
    form = std::make_unique<TCardDialogForm>(made.release());
    dialog->FormActivate();
  }

  void TearDown() override {
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& message : errors.Texts()) ADD_FAILURE() << "unexpected report: " << message;
  }

  std::vector<std::string> FramesOf(const std::function<void()>& action) { return wire.FramesOf(action); }
  bool FrameArrives(const std::string& frame) {
    return RunUntil([&] {
      const auto texts = wire.sim.FrameTexts();
      return std::find(texts.begin(), texts.end(), frame) != texts.end();
    });
  }
  std::size_t CountOf(const std::string& frame) const {
    const auto texts = wire.sim.FrameTexts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), frame));
  }

  travon::testing::ScopedScriptedDialogs dialogs;
  ErrorLog errors;
  WireFixture wire;
  std::shared_ptr<Model> model = std::make_shared<Model>();
  Card* card = nullptr;
  std::unique_ptr<TCardDialogForm> form;
  Dialog* dialog = nullptr;
};

}  // namespace travon::test
