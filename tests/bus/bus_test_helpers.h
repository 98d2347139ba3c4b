#pragma once
// Shared by the bus tests: collected error reports, a fake card list, waits that run the
// main thread's jobs.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/bus_command.h"
#include "core/error_channel.h"
#include "core/main_thread.h"
#include "tests/support/error_log.h"

namespace travon::test {

// Generous bound of every wait: it only keeps a broken test from hanging.
constexpr std::chrono::seconds kWaitBound{10};

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = kWaitBound) {
  return WaitRunningJobs(condition, std::chrono::steady_clock::now() + bound);
}

// Cards as the bus master sees them: an address and poll requests. The bus master only passes
// card pointers back to this list, so plain records stand in for card objects.
class FakeCardList : public BusCardList {
 public:
  struct Card {
    int address;
    std::vector<std::unique_ptr<TBusCommand>> polls;
  };

  // A card with one poll request per text; not yet registered.
  TBaseModul* MakeCard(int address, const std::vector<std::string>& poll_texts, TBusCallback callback = {}) {
    auto card = std::make_unique<Card>();
    card->address = address;
    TBaseModul* handle = Handle(card.get());
    for (const std::string& text : poll_texts) {
      auto poll = std::make_unique<TBusCommand>(handle);
      poll->Text = text;
      poll->Callback = callback;
      card->polls.push_back(std::move(poll));
    }
    made_.push_back(std::move(card));
    return handle;
  }
  static TBaseModul* Handle(Card* card) { return reinterpret_cast<TBaseModul*>(card); }
  static Card* Of(const TBaseModul* card) { return reinterpret_cast<Card*>(const_cast<TBaseModul*>(card)); }
  TBusCommand* Poll(TBaseModul* card, std::size_t index = 0) { return Of(card)->polls.at(index).get(); }

  int CardCount() const override { return static_cast<int>(registered.size()); }
  TBaseModul* CardAt(int index) const override { return registered.at(static_cast<std::size_t>(index)); }
  int CardAddress(const TBaseModul* card) const override { return Of(card)->address; }
  std::vector<TBusCommand*> CardPollRequests(TBaseModul* card) const override {
    std::vector<TBusCommand*> polls;
    for (auto& p : Of(card)->polls) polls.push_back(p.get());
    return polls;
  }
  int AppendCard(TBaseModul* card) override {
    registered.push_back(card);
    return static_cast<int>(registered.size()) - 1;
  }
  void ReleaseCard(TBaseModul* card) override {
    std::erase(registered, card);
    released.push_back(card);
    if (on_release) on_release(card);
  }

  std::vector<TBaseModul*> registered;
  std::vector<TBaseModul*> released;
  std::function<void(TBaseModul*)> on_release;

 private:
  std::vector<std::unique_ptr<Card>> made_;
};

}  // namespace travon::test
