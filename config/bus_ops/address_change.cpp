#include "config/bus_ops/address_change.h"

#include <algorithm>
#include <optional>

#include "bus/base_modul.h"
#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "config/bus_ops/procedure_window.h"
#include "core/conversions.h"
#include "core/dialogs.h"
#include "core/error_channel.h"
#include "core/main_thread.h"

namespace travon {

namespace {

constexpr const char* kNotConnected = "das Interface ist nicht verbunden.";

// The new address typed by the user: decimal, or hexadecimal after "$"; none otherwise.
std::optional<int> ParseAddress(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const bool hex = t[0] == '$';
  const std::string digits = hex ? t.substr(1) : t;
  const auto is_digit = [hex](char c) { return DigitValue(c, hex ? 16 : 10) >= 0; };
  if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), is_digit)) return std::nullopt;
  return static_cast<int>(std::stol(digits, nullptr, hex ? 16 : 10));
}

}  // namespace

TAddressChange::TAddressChange(ProcedureWindow& window)
    : window_(window), self_(std::make_shared<TAddressChange*>(this)) {}

TAddressChange::~TAddressChange() = default;

template <typename Done>
void TAddressChange::Wait(Done done, std::chrono::milliseconds at_least) {
  const auto deadline = std::chrono::steady_clock::now() + at_least;
  while (!done() && !abort_ && std::chrono::steady_clock::now() <= deadline) {
    ProcessMessagesFor(std::chrono::milliseconds(10));
  }
}

void TAddressChange::ChangeModuleAddress(TModulsItem* item) {
  if (item == nullptr || item->Kind != TModulsItem::kModule || running_) return;
  TRS485IFC* ifc = item->Interface;
  TBaseModul* card = item->Module;
  if (ifc == nullptr || !ifc->GetActive() || card == nullptr || !card->Active) {
    ShowMsg(kNotActive);
    return;
  }
  ScopedBusy busy(window_);
  running_ = true;
  abort_ = false;
  struct EndOfChange {
    TAddressChange& change;
    ~EndOfChange() {
      // The card under change is forgotten: later replies find no card to move.
      change.AddrChangeCode_.clear();
      change.ModuleUnderChange_ = nullptr;
      ++change.tag_;
      change.running_ = false;
      change.window_.RepaintFocusedNode();
    }
  } end{*this};
  Run(*item);
}

void TAddressChange::Run(TModulsItem& item) {
  TRS485IFC& ifc = *item.Interface;
  TBaseModul& card = *item.Module;
  window_.CloseCardDialog(&item);
  card.SetPolling(false);
  const int old_address = card.Address;

  const std::string address_text = card.AddressText();
  const std::optional<std::string> answer = Dialogs().InputQuery(
      kCaption, "Moduladresse = " + address_text + " neue ModulAdresse:", address_text);
  if (!answer) return;
  const std::optional<int> new_address = ParseAddress(*answer);
  if (!new_address || *new_address < 1 || *new_address > 255 || *new_address == old_address) return;
  if (ifc.FindModule(*new_address) >= 0) {
    ShowMsg("Die Adresse $" + Hex2(*new_address) + " hat schon ein anderes Modul dieses Interfaces.");
    return;
  }

  AddrChangeCode_.clear();
  ModuleUnderChange_ = &card;
  old_address_ = old_address;
  new_address_ = *new_address;
  replies_ = 0;
  invalid_code_ = false;
  const std::uint64_t tag = ++tag_;
  const std::weak_ptr<TAddressChange*> weak = self_;
  const auto callback = [weak, tag](const std::string& request, const std::string& reply) {
    if (const std::shared_ptr<TAddressChange*> change = weak.lock()) (*change)->AddrChangeReply(tag, request, reply);
  };
  TSer485BusMaster& bus_master = *ifc.BusMaster;
  // Each wait lasts at least as long as one transaction and a poll request before it can take.
  const auto transaction = std::chrono::milliseconds(2 * (bus_master.Timeout.load() + 100));
  const std::string failed = "Moduladresse " + address_text + " nicht geändert: ";

  if (!bus_master.Enqueue("!" + Hex2(old_address) + "020000", callback)) {
    ShowMsg(failed + kNotConnected);
    return;
  }
  // Each wait also ends when the interface goes off (adapter unplugged): no reply can come then.
  Wait([this, &ifc] { return !AddrChangeCode_.empty() || replies_ >= 1 || !ifc.GetActive(); },
       std::max(CodeWait, transaction));
  if (AddrChangeCode_.empty()) {
    if (abort_) return;
    if (!ifc.GetActive()) {
      ShowMsg(failed + kNotConnected);
    } else if (invalid_code_) {
      ShowMsg(failed + "das Modul hat einen ungültigen Code gesendet.");
    } else {
      ShowMsg(failed + "das Modul hat keinen Code gesendet.");
    }
    return;
  }
  if (!bus_master.Enqueue("!" + Hex2(old_address) + "02" + AddrChangeCode_ + Hex2(*new_address), callback)) {
    ShowMsg(failed + kNotConnected);
    return;
  }
  Wait([this, &ifc, &card, old_address] { return card.Address != old_address || replies_ >= 2 || !ifc.GetActive(); },
       std::max(ConfirmWait, transaction));
  card.SetActive(false);
  if (card.Address != old_address || abort_) return;
  ShowMsg(failed + (ifc.GetActive() ? "das Modul hat die neue Adresse nicht bestätigt." : kNotConnected));
}

void TAddressChange::AddrChangeReply(std::uint64_t tag, const std::string& request, const std::string& reply) {
  window_.SetStatusText(1, request + " -- " + WithoutLineEnds(reply));
  if (tag != tag_ || ModuleUnderChange_ == nullptr) return;
  ++replies_;
  if (reply.size() < 9) return;
  // The fields are compared by their value: a card may write its hexadecimal digits in lower case.
  const std::string aa = UpperCaseAscii(reply.substr(1, 2));
  const std::string cc = reply.substr(3, 2);
  const std::string hh = UpperCaseAscii(reply.substr(5, 2));
  const std::string ll = UpperCaseAscii(reply.substr(7, 2));
  // Only the card's own answer to the address change counts: from its old or its new address.
  if (reply[0] != '#' || cc != "02" || (aa != Hex2(old_address_) && aa != Hex2(new_address_))) return;
  if (AddrChangeCode_.empty() && hh != "00") {
    // The code goes back on the wire inside the next request: only two hexadecimal digits do,
    // and they go in upper case as every request frame has them.
    if (!IsHexPair(reply, 5)) {
      invalid_code_ = true;
      return;
    }
    AddrChangeCode_ = hh;
    window_.SetStatusText(0, hh);
  } else if (AddrChangeCode_.empty() || AddrChangeCode_ != hh) {
    AddrChangeCode_.clear();
  } else if (ll == Hex2(new_address_)) {
    ModuleUnderChange_->SetAddress(new_address_);
    window_.AddLogLine(kConfirmed);
  }
}

}  // namespace travon
