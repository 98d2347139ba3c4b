/*
 * Drives the eight outputs of the interface card's port expansion as a bus card. Ports holds the
 * last known output bits: SetPort and TogglePort change a bit locally and then queue a write, and
 * HandleReply overwrites Ports from the card's answers, including the polled read of all ports.
 * Text commands reach the same methods.
 */
#include "bus/ifc_ports.h"

#include <stdexcept>

#include "bus/bus_master.h"
#include "bus/text_command.h"
#include "core/conversions.h"

namespace travon {

TIFCPorts::TIFCPorts(TSer485BusMaster* bus_master, int address) : TBaseModul(bus_master, address) {
  Description = "8 Bit Port Erweiterung der RS485 Interfacekarte ";
  // The polled code 0x20 answers with all ports at once, and its reply replaces the whole of
  // Ports.
  AddPollCommand(Request('?', 0x20, "0000"), true);
}

bool TIFCPorts::GetPort(int n) const { return n >= 0 && n < 32 && BitIsOn(Ports, n); }

void TIFCPorts::SetPort(int n, bool on) {
  if (n < 0 || n > 7) return;
  const std::uint16_t before = Ports;
  Ports = static_cast<std::uint16_t>(on ? BitOn(Ports, n) : BitOff(Ports, n));
  // An unchanged bit fires no change event and sends nothing.
  if (Ports == before) return;
  DoChange();
  SendPort(n, on);
}

void TIFCPorts::TogglePort(int n) { SetPort(n, !GetPort(n)); }

void TIFCPorts::SendPort(int n, bool on) {
  // While inactive, only the local bit changes. Port n is written under code 0x10 + n, so port 3
  // uses 0x13.
  if (!Active || !CheckRange(n, 0, 7, "SendPort")) return;
  Enqueue(Request('!', 0x10 + n, on ? "0001" : "0000"));
}

void TIFCPorts::SetActive(bool value) { TBaseModul::SetActive(value); }

std::string TIFCPorts::GetInfo() {
  return "ClassName=" + ClassName() + kCrLf + GetBaseInfo() + kCrLf + "Ports=" + IntToStr(Ports);
}

void TIFCPorts::HandleReply(const std::string& request, const std::string& reply) {
  TBaseModul::HandleReply(request, reply);
  TDataReply data;
  if (!ParseDataReply(reply, data)) return;
  const int code = data.Code;
  if (code >= 0x10 && code <= 0x1F) {
    const int bit = code - 0x10;
    // A single-bit reply such as code 0x13 sets or clears bit 3.
    Ports = static_cast<std::uint16_t>(data.SwitchesOn() ? BitOn(Ports, bit) : BitOff(Ports, bit));
  } else if (code == 0x20) {
    Ports = static_cast<std::uint16_t>(data.Value);
  } else {
    // Other codes leave Ports alone and fire no change event.
    return;
  }
  DoChange();
}

void TIFCPorts::CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) {
  // The port is parsed before the name is tested, so every command, including an unknown one,
  // needs a port number of at most 7.
  const int port = PortArgument(tokens, 7, "PortNr. overflow.");
  if (name == "!SCHALTEN") {
    SetPort(port, PortValueArgument(tokens) != 0);
  } else if (name == "!TOGGELN") {
    TogglePort(port);
  } else if (name == "?PORT") {
    answer = GetPort(port) ? "1" : "0";
  } else {
    throw std::runtime_error("Unknown Command.");
  }
}

std::string TIFCPorts::GetCommandList() {
  return TBaseModul::GetCommandList() + kCrLf + "!Schalten(Ifc,Ma,PortNr,Value)" + kCrLf + "!Toggeln(Ifc,Ma,PortNr)" +
         kCrLf + "?Port(Ifc,Ma,PortNr)";
}

}  // namespace travon
