/*
 * Owns a TSer485BusMaster and the cards registered with it, and acts as that bus master's card
 * list. A card joins through AddModule: it is parked in joining_ while the bus master registers
 * it, and AppendCard, when called for it, moves it into cards_; a card nobody took goes back to
 * the caller. Text commands are first checked against the interface number, then either queued raw
 * (FREECMD) or passed to the card registered at the address they name.
 */
#include "bus/rs485_ifc.h"

#include <algorithm>

#include "bus/bus_master.h"
#include "bus/text_command.h"
#include "core/conversions.h"

namespace travon {

// The bus master reaches this card list through Modules.
TRS485IFC::TRS485IFC() : BusMaster(std::make_unique<TSer485BusMaster>()) { BusMaster->Modules = this; }

TRS485IFC::~TRS485IFC() {
  // The bus master is reset before cards_ is cleared, so it is gone before the cards it reaches
  // through Modules are destroyed.
  BusMaster.reset();
  cards_.clear();
}

TBaseModul* TRS485IFC::Items(int index) const {
  return index >= 0 && index < Count() ? cards_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TRS485IFC::SetIFCNr(std::int32_t value) { BusMaster->IFCNr = value; }
std::int32_t TRS485IFC::GetIFCNr() const { return BusMaster->IFCNr; }
bool TRS485IFC::GetActive() const { return BusMaster->GetActive(); }
void TRS485IFC::SetActive(bool value) { BusMaster->SetActive(value); }
bool TRS485IFC::GetEnabled() const { return BusMaster->GetEnabled(); }
void TRS485IFC::SetEnabled(bool value) { BusMaster->SetEnabled(value); }
std::uint32_t TRS485IFC::GetBaud() const { return BusMaster->GetBaud(); }
void TRS485IFC::SetBaud(std::uint32_t value) { BusMaster->SetBaud(value); }
std::string TRS485IFC::GetCom() const { return BusMaster->GetCom(); }
void TRS485IFC::SetCom(const std::string& value) { BusMaster->SetCom(value); }

bool TRS485IFC::AddCommand(const std::string& request, TBusCallback callback) {
  return BusMaster->Enqueue(request, std::move(callback));
}

int TRS485IFC::AddModule(std::unique_ptr<TBaseModul>& card) {
  if (!card) return -1;
  TBaseModul* raw = card.get();
  // Parked here so AppendCard can move it into cards_; if joining_ is still filled after
  // RegisterModule, no AppendCard took it.
  joining_ = std::move(card);
  const int index = BusMaster->RegisterModule(raw);
  if (joining_) card = std::move(joining_);  // refused: back to the caller
  return index;
}

void TRS485IFC::RemoveModule(TBaseModul* card) {
  if (card != nullptr) BusMaster->RemoveModule(card);
}

int TRS485IFC::FindModule(int address) const { return BusMaster->FindModule(address); }

std::vector<TBusCommand*> TRS485IFC::CardPollRequests(TBaseModul* card) const {
  std::vector<TBusCommand*> requests;
  for (const auto& command : card->PollCommands) requests.push_back(command.get());
  return requests;
}

int TRS485IFC::AppendCard(TBaseModul* card) {
  // A card that was not parked by AddModule is wrapped here, so from now on cards_ deletes it.
  if (joining_.get() == card)
    cards_.push_back(std::move(joining_));
  else
    cards_.emplace_back(card);  // registered directly with the bus master: the interface owns it
  // The new card is always last, so its index is Count() - 1, e.g. 0 for the first card.
  return Count() - 1;
}

void TRS485IFC::ReleaseCard(TBaseModul* card) {
  const auto it = std::find_if(cards_.begin(), cards_.end(), [card](const auto& c) { return c.get() == card; });
  if (it == cards_.end()) return;
  // Take it off the list before destroying it, so the list never holds a dying card.
  std::unique_ptr<TBaseModul> released = std::move(*it);
  cards_.erase(it);
}

std::string TRS485IFC::GetCommandList() const {
  std::vector<std::string> lines;
  for (const auto& card : cards_) {
    const std::string text = card->GetCommandList();
    std::size_t start = 0;
    // Using <= lets a text without a final CR LF still give its last line; "A\r\nB" gives "A",
    // then "B" from start 3, then start becomes 6 and the loop ends.
    while (start <= text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const std::string key = UpperCaseAscii(line);
      // The first spelling seen is kept; "read" after "READ" from another card is dropped.
      if (!line.empty() && std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return UpperCaseAscii(l) == key; }))
        lines.push_back(line);
      start = end + 2;
    }
  }
  std::string result;
  for (const auto& line : lines) result += line + kCrLf;
  return result;
}

void TRS485IFC::TextCommand(const std::string& text, std::string& answer) {
  answer.clear();
  const TTextCommandTokens tokens = ParseTextCommand(text);
  // tokens[1] is the interface number; text that is no number gives -1.
  const int ifc = ParseIntDef(tokens[1], -1);
  // An interface whose number is negative takes commands for any number.
  if (GetIFCNr() >= 0 && ifc != GetIFCNr()) {
    answer = "ERROR, Nr. BusIFC passt nicht!";
    return;
  }
  const std::string name = Trim(UpperCaseAscii(tokens[0]));
  if (name == "!FREECMD" || name == "?FREECMD") {
    std::string request = Trim(UpperCaseAscii(tokens[2]));
    // The request is upper-cased and its quotes are removed, so "\"#01ab\"" is queued as #01AB.
    std::erase(request, '"');
    if (HoldsControlCharacter(request)) {
      answer = "ERROR, FreeCmd mit Steuerzeichen nicht erlaubt!";
      return;
    }
    // "1" when the bus master queued it, "0" when it refused.
    answer = AddCommand(request) ? "1" : "0";
    return;
  }
  // An address that is not a number or not a byte never reaches a card.
  const int address = ParseIntDef(tokens[2], -1);
  const int index = address >= 0 && address <= 255 ? FindModule(address) : -1;
  if (index < 0) {
    answer = "ERROR, Modul Adr= " + tokens[2] + " nicht vorhanden!";
    return;
  }
  // The card gets the whole original text and reads its own fields from it.
  Items(index)->TextCommand(text, answer);
}

}  // namespace travon
