/*
 * Drives a sixteen-output card over the RS485 bus master. Setters change the local Ports word or
 * TVTrigger array, call DoChange and enqueue a '!' request whose code carries the port number.
 * HandleReply folds the card's replies back into the same fields. Requests are queued only while
 * Active, and activation asks for both the port word and the pulse duration.
 */
#include "bus/vex01.h"

#include <stdexcept>

#include "bus/bus_master.h"
#include "bus/text_command.h"
#include "core/conversions.h"

namespace travon {

// Polls the whole port word with code 0x20, whose reply HandleReply takes as the new Ports.
TVex01::TVex01(TSer485BusMaster* bus_master, int address) : TBaseModul(bus_master, address) {
  Description = "16Port Weichen/Signalkarte am Serial/RS485 Port, Zentavo";
  AddPollCommand(Request('?', 0x20, "0000"), true);
}

bool TVex01::GetPort(int n) const { return n >= 0 && n < 32 && BitIsOn(Ports, n); }

// Only ports 0..15 are accepted; others are ignored silently. A request goes out only when the bit
// really changes, so repeating a state sends nothing. For example, switching port 3 on sends code
// 0x13 with "0001".
void TVex01::SetPort(int n, bool on) {
  if (n < 0 || n > 15) return;
  const std::uint16_t before = Ports;
  Ports = static_cast<std::uint16_t>(on ? BitOn(Ports, n) : BitOff(Ports, n));
  if (Ports == before) return;
  DoChange();
  SendPort(n, on);
}

void TVex01::TogglePort(int n) { SetPort(n, !GetPort(n)); }

void TVex01::SendPort(int n, bool on) {
  if (!Active || !CheckRange(n, 0, 15, "SendPort")) return;
  Enqueue(Request('!', 0x10 + n, on ? "0001" : "0000"));
}

// Unlike SetPort, this sets the bit and runs DoChange even when the bit was already on. It always
// enqueues a pulse with code 0x30 + n.
void TVex01::TriggerPort(int n) {
  if (n < 0 || n > 15) return;
  Ports = static_cast<std::uint16_t>(BitOn(Ports, n));
  DoChange();
  SendTrigger(n);
}

void TVex01::SendTrigger(int n) {
  if (!Active || !CheckRange(n, 0, 15, "SendTrigger")) return;
  Enqueue(Request('!', 0x30 + n, "0001"));
}

void TVex01::RequestPorts() {
  if (Active) Enqueue(Request('?', 0x20, "0000"));
}

void TVex01::RequestTVTrigger() {
  if (Active) Enqueue(Request('?', 0x50, "0000"));
}

int TVex01::GetTVTrigger(int i) const {
  if (i < 0 || i > 15) throw std::out_of_range("TVTrigger: Index außerhalb des Bereichs.");
  return TVTrigger[static_cast<std::size_t>(i)];
}

// The index is ignored and all sixteen elements take the value. Only a change of element 0 sends
// it, as code 0x50 with four hex digits.
void TVex01::SetTVTrigger(int /*i*/, int value) {
  if (!CheckRange(value, 0, 0xFFFF, "SetTVTrigger")) return;
  const bool changed = value != TVTrigger[0];
  TVTrigger.fill(value);
  if (changed) SendTVTrigger(value);
}

void TVex01::SendTVTrigger(int value) {
  if (!Active || !CheckRange(value, 0, 0xFFFF, "SendTVTrigger")) return;
  Enqueue(Request('!', 0x50, Hex4(value)));
}

void TVex01::SetActive(bool value) {
  TBaseModul::SetActive(value);
  if (Active) {
    RequestPorts();
    RequestTVTrigger();
  }
}

std::string TVex01::GetInfo() {
  return "ClassName=" + ClassName() + kCrLf + GetBaseInfo() + kCrLf + "Ports=" + IntToStr(Ports) + kCrLf +
         "TVTrigger=" + JoinDecimal(TVTrigger);
}

// Codes 0x10-0x1F and 0x30-0x3F set bit code & 0x0F, so 0x35 sets bit 5. Codes 0x20 and 0x40 carry
// the whole word, and 0x50-0x5F carry the pulse duration. Any other code returns before DoChange.
void TVex01::HandleReply(const std::string& request, const std::string& reply) {
  TBaseModul::HandleReply(request, reply);
  TDataReply data;
  if (!ParseDataReply(reply, data)) return;
  const int code = data.Code;
  if ((code >= 0x10 && code <= 0x1F) || (code >= 0x30 && code <= 0x3F)) {
    const int bit = code & 0x0F;
    Ports = static_cast<std::uint16_t>(data.SwitchesOn() ? BitOn(Ports, bit) : BitOff(Ports, bit));
  } else if (code == 0x20 || code == 0x40) {
    Ports = static_cast<std::uint16_t>(data.Value);
  } else if (code >= 0x50 && code <= 0x5F) {
    TVTrigger[0] = data.Value;
  } else {
    return;
  }
  DoChange();
}

// The port argument is read for every command before the name is checked. An unknown name throws.
void TVex01::CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) {
  const int port = PortArgument(tokens, 15, "PortIdx. overflow.");
  if (name == "!SCHALTEN") {
    SetPort(port, PortValueArgument(tokens) != 0);
  } else if (name == "!TOGGELN") {
    TogglePort(port);
  } else if (name == "!TRIGGERN") {
    TriggerPort(port);
  } else if (name == "?PORT") {
    answer = GetPort(port) ? "1" : "0";
  } else {
    throw std::runtime_error("Unknown Command.");
  }
}

std::string TVex01::GetCommandList() {
  return TBaseModul::GetCommandList() + kCrLf + "!Schalten(Ifc,Ma,PortIdx,Value)" + kCrLf +
         "!Toggeln(Ifc,Ma,PortIdx)" + kCrLf + "!Triggern(Ifc,Ma,PortIdx)" + kCrLf + "?Port(Ifc,Ma,PortIdx)";
}

}  // namespace travon
