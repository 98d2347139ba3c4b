/*
 * Implements the shared card logic: a card holds an address, on/off switches and a list of poll
 * requests whose replies come back to HandleReply, and each request it sends goes through the bus
 * master's queue with that same callback. Text commands are tokenized once: FreeCmd is handled
 * here and every other name is passed to the card's CardTextCommand. Each failure is reported
 * through ShowError. Changes to poll requests are made under the interface's list lock.
 */
#include "bus/base_modul.h"

#include <stdexcept>

#include "bus/bus_master.h"
#include "bus/text_command.h"
#include "core/conversions.h"
#include "core/error_channel.h"

namespace travon {

std::string Hex2(int value) { return IntToHexSep(value, 2, ""); }
std::string Hex4(int value) { return IntToHexSep(value, 4, ""); }

bool ParseDataReply(const std::string& reply, TDataReply& data) {
  if (reply.empty()) return false;
  // The mask must be exactly these five flags, so a reply with a missing field or an extra bracket
  // part is refused.
  if (TSer485BusMaster::ParseReplyFrame(reply, data.Frame) != (rfType | rfAA | rfCC | rfHH | rfLL)) return false;
  // The "$" prefix makes ParseIntDef read the field as hexadecimal; for HH "12" and LL "34", Value
  // is 18 * 256 + 52 = 4660.
  data.Code = ParseIntDef("$" + data.Frame.CC, 0);
  data.HH = ParseIntDef("$" + data.Frame.HH, 0);
  data.LL = ParseIntDef("$" + data.Frame.LL, 0);
  data.Value = data.HH * 256 + data.LL;
  return true;
}

TBaseModul::TBaseModul(TSer485BusMaster* bus_master, int address) : BusMaster(bus_master) {
  // The check runs before the cast, so an address of 256 throws instead of wrapping to 0.
  if (address < 0 || address > 255) throw std::out_of_range("Moduladresse " + IntToStr(address) + " nicht in 0..255");
  Address = static_cast<std::uint8_t>(address);
}

TBaseModul::~TBaseModul() {
  // Each poll callback captures this, so it is cleared before the card goes.
  for (auto& command : PollCommands) command->Callback = nullptr;
}

void TBaseModul::SetActive(bool value) {
  // Only a real change notifies: calling SetActive(true) twice fires OnChange once.
  const bool changed = Active != value;
  Active = value;
  if (changed) DoChange();
}

void TBaseModul::SetEnabled(bool value) {
  Enabled = value;
  // Disabling also deactivates the card, but enabling leaves Active as it was.
  if (!value) SetActive(false);
}

namespace {
// The interface's lock while the poll requests may sit in its poll list.
ListsLock LockPollRequests(const TSer485BusMaster* bus_master) {
  // A card without a bus master gets an empty lock.
  return bus_master != nullptr ? bus_master->LockLists() : ListsLock();
}
}  // namespace

void TBaseModul::SetPolling(bool value) {
  Polling = value;
  const auto lock = LockPollRequests(BusMaster);
  // The flags change under the lock because the interface may be reading these requests from its
  // poll list.
  for (auto& command : PollCommands) command->PollEnabled = value;
}

void TBaseModul::DoChange() {
  if (OnChange) OnChange(this);
}

std::string TBaseModul::GetInfo() { return "ClassName=" + ClassName() + kCrLf + GetBaseInfo(); }

std::string TBaseModul::GetBaseInfo() const {
  return "Version=" + Version + kCrLf + "Moduladresse=" + IntToStr(Address) + kCrLf + "Caption=" + Caption + kCrLf +
         "Hinweis=" + Hinweis;
}

void TBaseModul::HandleReply(const std::string& request, const std::string& reply) {
  if (reply.empty()) return;
  TReplyRecord frame;
  const int mask = TSer485BusMaster::ParseReplyFrame(reply, frame);
  // Only "#" replies count; the version reply is code "01" carrying its text in the bracket part.
  if (frame.Type != "#") return;
  if ((mask & rfBracket) != 0 && frame.CC == "01") {
    if (OnReply) OnReply(request, reply);
    Version = frame.Bracket;
    DoChange();
  }
}

void TBaseModul::TextCommand(const std::string& text, std::string& answer) {
  answer.clear();
  bool free_command = false;
  try {
    const TTextCommandTokens tokens = ParseTextCommand(text);
    const std::string name = UpperCaseAscii(tokens[0]);
    // This flag is set before anything below can throw, so the catch knows which way to report. If
    // ParseTextCommand itself throws, the flag is still false and the card's own class name is
    // reported.
    free_command = name == "!FREECMD" || name == "?FREECMD";
    if (!free_command) return CardTextCommand(name, tokens, answer);
    std::string request = Trim(tokens[2]);
    std::erase(request, '"');
    // Quotes are stripped first, then a control character throws into the catch below, leaving the
    // answer empty.
    if (HoldsControlCharacter(request)) throw std::runtime_error("FreeCmd mit Steuerzeichen nicht erlaubt!");
    SendCommand(request);
    // The answer is "1" even when SendCommand dropped the request because the card is inactive.
    answer = "1";
  } catch (const std::exception& e) {
    answer.clear();
    // A refused raw request is the base's own refusal, whatever the card.
    if (free_command)
      ShowError(std::string("ERROR TBaseModul.TextCommand: ") + e.what(), mkError);
    else
      ReportTextCommandError(e.what());
  }
}

void TBaseModul::CardTextCommand(const std::string&, const TTextCommandTokens&, std::string&) {}

std::string TBaseModul::GetCommandList() { return "!FreeCmd(Ifc,\"ModulCmd\")"; }

void TBaseModul::SendCommand(const std::string& request) {
  // An inactive card drops the request without any report.
  if (Active) Enqueue(request);
}

void TBaseModul::SetAddress(int address) {
  // An out-of-range address is reported and the old address and poll requests stay unchanged.
  if (!CheckRange(address, 0, 255, "SetAddress")) return;
  Address = static_cast<std::uint8_t>(address);
  const auto lock = LockPollRequests(BusMaster);
  for (auto& command : PollCommands) command->SetAddress(address);
}

std::string TBaseModul::AddressText() const { return "$" + AddressHex(); }

std::string TBaseModul::AddressHex() const { return Hex2(Address); }

std::string TBaseModul::Request(char kind, int code, const std::string& data) const {
  // For example, kind '?', code 1 and empty data at address 0x21 give "?2101".
  return std::string(1, kind) + AddressHex() + Hex2(code) + data;
}

void TBaseModul::AddPollCommand(const std::string& text, bool poll_enabled) {
  auto command = std::make_unique<TBusCommand>(this);
  command->Text = text;
  command->PollEnabled = poll_enabled;
  command->Callback = [this](const std::string& request, const std::string& reply) { HandleReply(request, reply); };
  PollCommands.push_back(std::move(command));
}

bool TBaseModul::Enqueue(const std::string& request) {
  if (BusMaster == nullptr) return false;
  return BusMaster->Enqueue(request,
                            [this](const std::string& req, const std::string& reply) { HandleReply(req, reply); });
}

bool TBaseModul::CheckRange(long long value, long long lo, long long hi, const char* operation) const {
  if (value >= lo && value <= hi) return true;
  ShowError("ERROR " + ClassName() + "." + operation + ": " + "Value " + IntToStr(value) + " out of Range " +
                IntToStr(lo) + ".." + IntToStr(hi) + ".",
            mkError);
  return false;
}

void TBaseModul::ReportTextCommandError(const std::string& message) const {
  ShowError("ERROR " + ClassName() + ".TextCommand: " + message, mkError);
}

}  // namespace travon

namespace travon {

int TBaseModul::NumberArgument(const std::string& token, int def, const char* too_large) {
  int value = def;
  if (ReadTextNumber(token, value) == TextNumber::TooLarge) throw std::runtime_error(too_large);
  return value;
}

int TBaseModul::PortArgument(const TTextCommandTokens& tokens, int last, const char* message) {
  const int port = NumberArgument(tokens[3], 0, message);
  // With last 7, a token of "8" throws the message.
  if (port < 0 || port > last) throw std::runtime_error(message);
  return port;
}

int TBaseModul::PortValueArgument(const TTextCommandTokens& tokens) {
  // An empty token gives 0, but a token that is not a number falls back to the default of -1.
  return tokens[4].empty() ? 0 : NumberArgument(tokens[4], -1, "Value overflow.");
}

}  // namespace travon
