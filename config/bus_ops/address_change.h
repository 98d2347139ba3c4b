#pragma once
// The address change: moves one card to a new bus address with the card's two-step code
// handshake ("!" AA "020000", then "!" AA "02" code NN).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace travon {

class ProcedureWindow;
class TModulsItem;
class TBaseModul;

class TAddressChange {
 public:
  static constexpr const char* kCaption = "Moduladresse ändern";
  static constexpr const char* kNotActive =
      "Zum Ändern der Moduladresse muß das Interface und das Modul aktiviert sein.";
  static constexpr const char* kConfirmed = "OK, Adresse geändert. ";

  explicit TAddressChange(ProcedureWindow& window);
  ~TAddressChange();
  TAddressChange(const TAddressChange&) = delete;
  TAddressChange& operator=(const TAddressChange&) = delete;

  // Asks for the new address of the entry's card and moves the card there.
  void ChangeModuleAddress(TModulsItem* item);
  // Reply callback of the requests of change `tag`; replies of any other change are dropped.
  void AddrChangeReply(std::uint64_t tag, const std::string& request, const std::string& reply);

  bool Running() const { return running_; }
  // Ends the running change's wait; the card keeps its old address.
  void Abort() { abort_ = true; }
  const std::string& AddrChangeCode() const { return AddrChangeCode_; }
  TBaseModul* ModuleUnderChange() const { return ModuleUnderChange_; }

  // The shortest waits for the card's code and for its confirmation.
  std::chrono::milliseconds CodeWait{2000};
  std::chrono::milliseconds ConfirmWait{5000};

 private:
  // Waits, processing messages, until done() or the wait's time is up or the change is aborted.
  template <typename Done>
  void Wait(Done done, std::chrono::milliseconds at_least);
  void Run(TModulsItem& item);

  ProcedureWindow& window_;
  std::string AddrChangeCode_;
  TBaseModul* ModuleUnderChange_ = nullptr;
  int old_address_ = -1;
  int new_address_ = -1;
  std::uint64_t tag_ = 0;
  int replies_ = 0;  // callbacks of the running change so far
  bool invalid_code_ = false;  // the card's answer carried a code that is no hexadecimal pair
  bool running_ = false;
  bool abort_ = false;
  std::shared_ptr<TAddressChange*> self_;
};

}  // namespace travon
