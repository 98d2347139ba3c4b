#pragma once
// The eight-output port expansion on the bus interface card.

#include <cstdint>

#include "bus/base_modul.h"

namespace travon {

class TIFCPorts : public TBaseModul {
 public:
  TIFCPorts(TSer485BusMaster* bus_master, int address);

  std::uint16_t Ports = 0;

  bool GetPort(int n) const;
  void SetPort(int n, bool on);
  void TogglePort(int n);
  void SendPort(int n, bool on);

  void SetActive(bool value) override;
  std::string GetInfo() override;
  void Reserved() override {}
  void HandleReply(const std::string& request, const std::string& reply) override;
  void TextCommand(const std::string& text, std::string& answer) override;
  std::string GetCommandList() override;
  std::string ClassName() const override { return "TIFCPorts"; }
};

}  // namespace travon
