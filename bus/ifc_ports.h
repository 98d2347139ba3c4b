/*
 * Declares the card class whose Ports word mirrors the expansion's outputs, kept in step with the
 * card by requests and replies.
 */
#pragma once
// The eight-output port expansion on the bus interface card.

#include <cstdint>

#include "bus/base_modul.h"

namespace travon {

class TIFCPorts : public TBaseModul {
 public:
  TIFCPorts(TSer485BusMaster* bus_master, int address);

  // Bit n is output n. SetPort only touches bits 0..7, while replies with codes up to 0x1F can set
  // bits up to 15.
  std::uint16_t Ports = 0;

  bool GetPort(int n) const;
  void SetPort(int n, bool on);
  void TogglePort(int n);
  void SendPort(int n, bool on);

  void SetActive(bool value) override;
  std::string GetInfo() override;
  void Reserved() override {}
  void HandleReply(const std::string& request, const std::string& reply) override;
  std::string GetCommandList() override;
  std::string ClassName() const override { return "TIFCPorts"; }
 protected:
  void CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) override;
};

}  // namespace travon
