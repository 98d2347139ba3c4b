/*
 * Drives a sixteen-output card that can switch, pulse and blink its ports over the RS485 bus
 * master. Setters update the local Ports, configuration words or per-port timing pairs, then
 * enqueue a '!' request whose code picks the function and the port. While Polling, the port
 * setters leave Ports alone, and the card's replies parsed in HandleReply bring it up to date.
 * LoadAVRDump asks for the whole configuration, which HandleReply passes to TakeDump. The dump,
 * save and firmware requests go through SendCommand without the Active check the other requests
 * make.
 */
#include "bus/vex02.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "bus/bus_master.h"
#include "bus/text_command.h"
#include "core/conversions.h"
#include "core/error_channel.h"

namespace travon {

// Default pulse timings are 3 for each TVTrigger1 entry and 8 for each TVTrigger2 entry. They
// reach the card only through SendPortTiming.
TVex02::TVex02(TSer485BusMaster* bus_master, int address) : TBaseModul(bus_master, address) {
  Description = "16 Bit Weichen- und Signalkarte, Typ2";
  TVTrigger1.fill(3);
  TVTrigger2.fill(8);
  AddPollCommand(Request('?', 0x20, "0000"), false);
}

bool TVex02::GetPort(int n) const { return n >= 0 && n < 32 && BitIsOn(Ports, n); }

// Shared by SetPort (code base 0x10) and BlinkPort (0x40): blinking port 2 on enqueues code 0x42
// with "0001". A conditional call sends nothing when the port is already on, whatever `on` asks,
// unless Polling. While Polling the local bit stays untouched and the card's reply sets it.
void TVex02::SwitchPort(int code_base, int n, bool on, bool conditional) {
  if (!Active || n < 0 || n > 15) return;
  if (conditional && GetPort(n) && !Polling) return;
  if (!Polling) Ports = static_cast<std::uint16_t>(on ? BitOn(Ports, n) : BitOff(Ports, n));
  Enqueue(Request('!', code_base + n, on ? "0001" : "0000"));
}

void TVex02::SetPort(int n, bool on, bool conditional) { SwitchPort(0x10, n, on, conditional); }

// Toggles from the local bit, which can lag behind the card while Polling.
void TVex02::TogglePort(int n, bool conditional) { SetPort(n, !GetPort(n), conditional); }

// Unlike TVex01, a trigger leaves Ports unchanged; only the card's 0x30-0x3F echo sets the bit.
void TVex02::TriggerPort(int n) {
  if (!Active || n < 0 || n > 15) return;
  Enqueue(Request('!', 0x30 + n, "0001"));
}

void TVex02::BlinkPort(int n, bool on, bool conditional) { SwitchPort(0x40, n, on, conditional); }

// Writes `value` into the bits that `mask`, shifted left by `offset`, selects. With offset 4, mask
// 0x0F and value 0x05, bits 4-7 become 0101 and the rest of Ports stays. Code 0x74 is then sent
// with the mask and then the value, two hex digits each.
void TVex02::SetMasked(int offset, int mask, int value, bool conditional) {
  if (!Active) return;
  if (offset < 0 || offset > 15 || mask < 0 || mask > 255 || value < 0 || value > 255) return;
  const int current = (Ports >> offset) & mask;
  if (conditional && current == value && !Polling) return;
  if (!Polling) {
    // Bits shifted past bit 15 throw before anything is queued. For example, offset 12, mask 0xFF
    // and value 0x30 give 0x30000.
    const long long bits = (static_cast<long long>(value) << offset) & (static_cast<long long>(mask) << offset);
    if (bits > 0xFFFF) throw std::range_error("Range check error");
    const long long keep = Ports & ~(static_cast<long long>(mask) << offset);
    Ports = static_cast<std::uint16_t>(bits | keep);
  }
  Enqueue(Request('!', 0x70 + offset, Hex2(mask) + Hex2(value)));
}

// The word is stored whether or not the card is Active. Only a real change tries to send it, and
// SendWord drops the request while inactive.
void TVex02::SetWord(std::uint16_t& word, std::uint16_t value, int code) {
  if (word == value) return;
  word = value;
  SendWord(code, value);
}

void TVex02::SendWord(int code, std::uint16_t value) {
  if (Active) Enqueue(Request('!', code, Hex4(value)));
}

void TVex02::SetPorts(std::uint16_t value) { SetWord(Ports, value, 0x20); }
void TVex02::SetInvertiert(std::uint16_t value) { SetWord(Invertiert, value, 0x0A); }
void TVex02::SetTyp1(std::uint16_t value) { SetWord(Typ1, value, 0x0B); }
void TVex02::SetTyp2(std::uint16_t value) { SetWord(Typ2, value, 0x0C); }
void TVex02::SendPorts() { SendWord(0x20, Ports); }
void TVex02::SendInvertiert() { SendWord(0x0A, Invertiert); }
void TVex02::SendTyp1() { SendWord(0x0B, Typ1); }
void TVex02::SendTyp2() { SendWord(0x0C, Typ2); }

int TVex02::GetTVTrigger1(int i) const {
  if (i < 0 || i > 15) throw std::out_of_range("TVTrigger1: Index außerhalb des Bereichs.");
  return TVTrigger1[static_cast<std::size_t>(i)];
}

int TVex02::GetTVTrigger2(int i) const {
  if (i < 0 || i > 15) throw std::out_of_range("TVTrigger2: Index außerhalb des Bereichs.");
  return TVTrigger2[static_cast<std::size_t>(i)];
}

// A bad index throws, and a value outside 0..255 is reported and dropped. A changed entry sends
// both timings of its port together.
void TVex02::SetTiming(std::array<int, 16>& timings, int i, int value, const char* operation) {
  if (i < 0 || i > 15) throw std::out_of_range(std::string(operation) + ": Index außerhalb des Bereichs.");
  if (!CheckRange(value, 0, 255, operation)) return;
  int& slot = timings[static_cast<std::size_t>(i)];
  if (slot == value) return;
  slot = value;
  SendPortTiming(i);
}

void TVex02::SetTVTrigger1(int i, int value) { SetTiming(TVTrigger1, i, value, "SetTVTrigger1"); }
void TVex02::SetTVTrigger2(int i, int value) { SetTiming(TVTrigger2, i, value, "SetTVTrigger2"); }

// Port 5 with the default timings sends code 0x85 with Hex2(3) followed by Hex2(8).
void TVex02::SendPortTiming(int i) {
  if (!Active || i < 0 || i > 15) return;
  const auto k = static_cast<std::size_t>(i);
  Enqueue(Request('!', 0x80 + i, Hex2(TVTrigger1[k]) + Hex2(TVTrigger2[k])));
}

// HandleReply recognises the dump reply by code 0x03 with both data bytes "00".
void TVex02::LoadAVRDump() {
  ExpectedDumpReply = "#" + AddressHex() + "030000";
  SendCommand(Request('?', 0x03, "0000"));
}

void TVex02::SaveDumpToEE() { SendCommand(Request('!', 0x04, Hex4(kVex02SaveConfirmation))); }

void TVex02::ResetFirmWare() { SendCommand(Request('!', 0x03, Hex4(kVex02RestoreConfirmation))); }

void TVex02::SetActive(bool value) { TBaseModul::SetActive(value); }

std::string TVex02::GetInfo() {
  return "ClassName=" + ClassName() + kCrLf + GetBaseInfo() + kCrLf + "Ports=" + IntToStr(Ports) + kCrLf +
         "Invertiert=" + IntToStr(Invertiert) + kCrLf + "Typ1=" + IntToStr(Typ1) + kCrLf + "Typ2=" + IntToStr(Typ2) +
         kCrLf + "TVTrigger1=" + JoinDecimal(TVTrigger1) + kCrLf + "TVTrigger2=" + JoinDecimal(TVTrigger2);
}

void TVex02::HandleReply(const std::string& request, const std::string& reply) {
  TBaseModul::HandleReply(request, reply);
  TDataReply data;
  if (!ParseDataReply(reply, data)) return;
  const int code = data.Code;
  const int value = data.Value;
  // The acknowledgement checks come before the dump check, so a 0x03 reply carrying the restore
  // value is never taken as a dump. Acknowledgements still fall through to DoChange.
  if (code == 0x03 && value == kVex02RestoreConfirmation) {
    // acknowledgement, nothing changes
  } else if (code == 0x04 && value == kVex02SaveConfirmation) {
    // acknowledgement, nothing changes
  } else if ((code >= 0x10 && code <= 0x1F) || (code >= 0x30 && code <= 0x4F)) {
    const int bit = code & 0x0F;
    Ports = static_cast<std::uint16_t>(data.SwitchesOn() ? BitOn(Ports, bit) : BitOff(Ports, bit));
  } else if (code == 0x20 || (code >= 0x70 && code <= 0x7F)) {
    Ports = static_cast<std::uint16_t>(value);
  } else if (code >= 0x50 && code <= 0x5F) {
    // An out-of-range timing is reported and returns before DoChange. Code 0x53 fills
    // TVTrigger1[3].
    if (!CheckRange(value, 0, 255, "HandleReply")) return;
    TVTrigger1[static_cast<std::size_t>(code - 0x50)] = value;
  } else if (code == 0x03 && data.Frame.HH == "00" && data.Frame.LL == "00") {
    if (!TakeDump(reply)) return;
  } else {
    return;
  }
  DoChange();
}

// Items come from splitting at single blanks, so two blanks in a row make an empty item. Item 0 is
// skipped, item 1 is Ports, and items 3-5 are Invertiert, Typ1 and Typ2. Items 2 and 6 are passed
// over, 7-22 fill TVTrigger1[0..15] and 23-38 fill TVTrigger2[0..15]. Later items are ignored, and
// a short reply leaves the remaining fields as they were.
bool TVex02::TakeDump(const std::string& reply) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = reply.find(' ', start);
    items.push_back(reply.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  auto take = [&](std::size_t index, int current, int max, const char* field) -> std::optional<int> {
    // Items are read as hexadecimal with the field's current value as the default, so an
    // unreadable item keeps the field. An out-of-range item stops the dump with false, leaving the
    // fields taken before it changed and DoChange uncalled.
    const int value = ParseIntDef("$" + items[index], current);
    if (value < 0 || value > max) {
      ShowError("ERROR TVex02.HandleReply: " + std::string(field) + " " + IntToStr(value) + " außerhalb des Bereichs.", mkError);
      return std::nullopt;
    }
    return value;
  };
  std::uint16_t* words[] = {&Ports, nullptr, &Invertiert, &Typ1, &Typ2};
  static const char* word_names[] = {"Ports", "", "Invertiert", "Typ1", "Typ2"};
  for (std::size_t index = 1; index < items.size() && index <= 38; ++index) {
    if (index <= 5) {
      std::uint16_t* word = words[index - 1];
      if (word == nullptr) continue;
      const auto value = take(index, *word, 0xFFFF, word_names[index - 1]);
      if (!value) return false;
      *word = static_cast<std::uint16_t>(*value);
    } else if (index >= 7) {
      const bool first = index <= 22;
      int& slot = first ? TVTrigger1[index - 7] : TVTrigger2[index - 23];
      const auto value = take(index, slot, 255, first ? "TVTrigger1" : "TVTrigger2");
      if (!value) return false;
      slot = *value;
    }
  }
  return true;
}

void TVex02::CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer) {
  // Masked commands take no port argument and return before PortArgument is read. The default -1
  // lies outside every allowed range, so it fails the check below.
  if (name == "!SCHALTENMSK" || name == "!CSCHALTENMSK") {
    const int offset = NumberArgument(tokens[3], -1, "Parameterfehler!");
    const int mask = NumberArgument(tokens[4], -1, "Parameterfehler!");
    const int value = NumberArgument(tokens[5], -1, "Parameterfehler!");
    if (offset < 0 || offset > 15 || mask < 0 || mask > 255 || value < 0 || value > 255)
      throw std::runtime_error("Parameterfehler!");
    SetMasked(offset, mask, value, name == "!CSCHALTENMSK");
    return;
  }
  const int port = PortArgument(tokens, 15, "PortNr. overflow.");
  // Only the commands that take a Value evaluate this, so the toggle, trigger and query commands
  // never read it.
  const auto value = [&] { return PortValueArgument(tokens) != 0; };
  if (name == "!SCHALTEN") {
    SetPort(port, value(), false);
  } else if (name == "!CSCHALTEN") {
    SetPort(port, value(), true);
  } else if (name == "!TOGGELN") {
    TogglePort(port, false);
  } else if (name == "!CTOGGELN") {
    TogglePort(port, true);
  } else if (name == "!TRIGGERN") {
    TriggerPort(port);
  } else if (name == "!BLINKEN") {
    BlinkPort(port, value(), false);
  } else if (name == "!CBLINKEN") {
    BlinkPort(port, value(), true);
  } else if (name == "?PORT") {
    answer = GetPort(port) ? "1" : "0";
  } else {
    throw std::runtime_error("Unknown Command.");
  }
}

std::string TVex02::GetCommandList() {
  // Each card command is appended to the base list on its own CRLF-separated line.
  std::string text = TBaseModul::GetCommandList();
  for (const char* line :
       {"!Schalten(Ifc,Ma,PortNr,Value)", "!CSchalten(Ifc,Ma,PortNr,Value)", "!Toggeln(Ifc,Ma,PortNr)",
        "!CToggeln(Ifc,Ma,PortNr)", "!Triggern(Ifc,Ma,PortNr)", "!SchaltenMsk(Ifc,Ma,Offset,Maske,Wert)",
        "!CSchaltenMsk(Ifc,Ma,Offset,Maske,Wert)", "!Blinken(Ifc,Ma,PortNr,Value)", "!CBlinken(Ifc,Ma,PortNr,Value)",
        "?Port(Ifc,Ma,PortNr)"})
    text += std::string(kCrLf) + line;
  return text;
}

}  // namespace travon
