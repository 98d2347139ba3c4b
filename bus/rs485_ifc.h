#pragma once
// One bus interface: its bus master and the cards behind it, and the routing of text commands
// to those cards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/base_modul.h"
#include "bus/bus_command.h"

namespace travon {

class TSer485BusMaster;

class TRS485IFC : public BusCardList {
 public:
  TRS485IFC();
  // Stops the bus master (its thread is joined first), then releases the remaining cards.
  virtual ~TRS485IFC();
  TRS485IFC(const TRS485IFC&) = delete;
  TRS485IFC& operator=(const TRS485IFC&) = delete;

  std::string ChipIdent;
  std::unique_ptr<TSer485BusMaster> BusMaster;
  std::int32_t Adresse = 0;
  std::string Caption = "Virtuelles Interface, Class Busmaster= TSer485BusMaster";
  std::string Hinweis;

  // The registered cards in the order of registration.
  int Count() const { return static_cast<int>(cards_.size()); }
  TBaseModul* Items(int index) const;

  void SetIFCNr(std::int32_t value);
  std::int32_t GetIFCNr() const;
  bool GetActive() const;
  void SetActive(bool value);
  bool GetEnabled() const;
  void SetEnabled(bool value);
  std::uint32_t GetBaud() const;
  void SetBaud(std::uint32_t value);
  std::string GetCom() const;
  void SetCom(const std::string& value);

  // Queues a raw request; false while the interface is off.
  bool AddCommand(const std::string& request, TBusCallback callback = {});
  // Registers the card and takes it over (card becomes empty); -1 when refused, and the card
  // then stays with the caller.
  int AddModule(std::unique_ptr<TBaseModul>& card);
  // Takes the card off the bus and releases it.
  void RemoveModule(TBaseModul* card);
  // Index of the card registered with this address (0..255), -1 when there is none.
  int FindModule(int address) const;
  // The help lines of every card, each once (compared without case), each ended by CR LF.
  std::string GetCommandList() const;
  // Routes a text command to its card; the answer is the card's or an error text.
  void TextCommand(const std::string& text, std::string& answer);

  // The bus master's view of the card list.
  int CardCount() const override { return Count(); }
  TBaseModul* CardAt(int index) const override { return Items(index); }
  int CardAddress(const TBaseModul* card) const override { return card->Address; }
  std::vector<TBusCommand*> CardPollRequests(TBaseModul* card) const override;
  int AppendCard(TBaseModul* card) override;
  void ReleaseCard(TBaseModul* card) override;

 private:
  std::vector<std::unique_ptr<TBaseModul>> cards_;
  std::unique_ptr<TBaseModul> joining_;  // the card AddModule is registering
};

}  // namespace travon
