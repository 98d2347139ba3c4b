/*
 * Stands in for a card of unknown class: each override passes on to TBaseModul, and GetInfo only
 * puts the class name in front of the base info.
 */
#include "bus/rs485_dummy.h"

namespace travon {

TRS485Dummy::TRS485Dummy(TSer485BusMaster* bus_master, int address) : TBaseModul(bus_master, address) {
  Description = "unbekanntes RS485 Slave Modul";
}

void TRS485Dummy::SetActive(bool value) { TBaseModul::SetActive(value); }

std::string TRS485Dummy::GetInfo() { return "ClassName=" + ClassName() + kCrLf + GetBaseInfo(); }

void TRS485Dummy::HandleReply(const std::string& request, const std::string& reply) {
  TBaseModul::HandleReply(request, reply);
}

}  // namespace travon
