#pragma once
// Placeholder for a card whose class name matches no card class: the base behaviour only.

#include "bus/base_modul.h"

namespace travon {

class TRS485Dummy : public TBaseModul {
 public:
  TRS485Dummy(TSer485BusMaster* bus_master, int address);

  void SetActive(bool value) override;
  std::string GetInfo() override;
  void Reserved() override {}
  void HandleReply(const std::string& request, const std::string& reply) override;
  std::string ClassName() const override { return "TRS485Dummy"; }
};

}  // namespace travon
