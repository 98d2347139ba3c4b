#pragma once
// One request on the RS485 bus, and what the bus master needs of its interface's card list.

#include <functional>
#include <string>
#include <vector>

namespace travon {

class TBaseModul;

// Receives (request text, reply text) on the main thread.
using TBusCallback = std::function<void(const std::string& request, const std::string& reply)>;

class TBusCommand {
 public:
  // A queued request: no owner, not a poll request.
  TBusCommand() = default;
  TBusCommand(std::string text, TBusCallback callback);
  // A card's poll request: owned by the card, enabled, empty text.
  explicit TBusCommand(TBaseModul* owner);

  // Replaces characters 2 and 3 of the text by the address as two upper-case hexadecimal digits
  // (texts of two characters or fewer stay as they are).
  void SetAddress(int address);

  TBaseModul* Owner = nullptr;
  // While the request is in a bus master's poll list, change PollEnabled and Text only under
  // TSer485BusMaster::LockLists().
  bool PollEnabled = false;
  std::string Text;
  TBusCallback Callback;
};

// The list of registered cards that an interface keeps; the bus master registers, finds and
// removes cards through it without knowing the card classes.
class BusCardList {
 public:
  virtual int CardCount() const = 0;
  virtual TBaseModul* CardAt(int index) const = 0;
  virtual int CardAddress(const TBaseModul* card) const = 0;
  // The card's poll requests, in the card's order.
  virtual std::vector<TBusCommand*> CardPollRequests(TBaseModul* card) const = 0;
  // Appends a card that the bus master accepted; returns its index.
  virtual int AppendCard(TBaseModul* card) = 0;
  // Takes the card off the list and releases it.
  virtual void ReleaseCard(TBaseModul* card) = 0;

 protected:
  ~BusCardList() = default;
};

}  // namespace travon
