#pragma once
// Turnout and signal card with sixteen outputs, each switched or pulsed; one pulse duration.

#include <array>
#include <cstdint>

#include "bus/base_modul.h"

namespace travon {

class TVex01 : public TBaseModul {
 public:
  TVex01(TSer485BusMaster* bus_master, int address);

  std::uint16_t Ports = 0;
  // Pulse duration in ms; the card keeps one value, element 0 counts.
  std::array<int, 16> TVTrigger{};

  bool GetPort(int n) const;
  void SetPort(int n, bool on);
  void TogglePort(int n);
  void SendPort(int n, bool on);
  void TriggerPort(int n);
  void SendTrigger(int n);
  void RequestPorts();
  void RequestTVTrigger();
  // Index outside 0..15 throws std::out_of_range.
  int GetTVTrigger(int i) const;
  // Values outside 0..65535 are refused and reported.
  void SetTVTrigger(int i, int value);
  void SendTVTrigger(int value);

  void SetActive(bool value) override;
  std::string GetInfo() override;
  void Reserved() override {}
  void HandleReply(const std::string& request, const std::string& reply) override;
  std::string GetCommandList() override;
  std::string ClassName() const override { return "TVex01"; }
 protected:
  void CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) override;
};

}  // namespace travon
