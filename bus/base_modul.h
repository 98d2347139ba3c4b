#pragma once
// Base class of every card on the bus: address, switches, poll requests, texts, change event
// and the virtual operations through which the interface, the bus master and the windows drive
// every card alike.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/reply_frame.h"
#include "bus/text_command.h"

namespace travon {

class TSer485BusMaster;
class TBusCommand;
class TBaseModul;

using TNotifyEvent = std::function<void(TBaseModul* sender)>;
using TReplyEvent = std::function<void(const std::string& request, const std::string& reply)>;

// Line end of help and info texts.
inline constexpr const char* kCrLf = "\r\n";

// A data reply "#" AA CC HH LL whose four fields are all hexadecimal.
struct TDataReply {
  TReplyRecord Frame;
  int Code = 0;   // CC
  int HH = 0;
  int LL = 0;
  int Value = 0;  // HHLL as one number, HH first

  // The reply switches an output on: its LL field reads "01".
  bool SwitchesOn() const { return Frame.LL == "01"; }
};

// Reads a data reply; false for an empty reply or one whose four fields are not all valid.
bool ParseDataReply(const std::string& reply, TDataReply& data);

class TBaseModul {
 public:
  TBaseModul(TSer485BusMaster* bus_master, int address);
  virtual ~TBaseModul();
  TBaseModul(const TBaseModul&) = delete;
  TBaseModul& operator=(const TBaseModul&) = delete;

  std::string Version;
  std::vector<std::unique_ptr<TBusCommand>> PollCommands;
  std::uint8_t Address = 0;
  bool Active = false;
  bool Enabled = true;
  bool Polling = true;
  TSer485BusMaster* BusMaster = nullptr;
  TNotifyEvent OnChange;
  TReplyEvent OnReply;
  std::string ChipIdent;
  std::string Firmware;
  std::string Caption;
  std::string Hinweis;
  std::string ExpectedDumpReply;
  std::string Description = "UnTyped BaseModul for Serial/RS485 Port, Zentavo";

  // Slot 0..9.
  virtual void SetActive(bool value);
  void SetEnabled(bool value);
  void SetPolling(bool value);
  void DoChange();
  virtual std::string GetInfo();
  virtual void Reserved() {}
  virtual void HandleReply(const std::string& request, const std::string& reply);
  // Runs a text command addressed to this card: FreeCmd here, every other name through
  // CardTextCommand. A refused command answers empty and is reported once.
  virtual void TextCommand(const std::string& text, std::string& answer);
  virtual std::string GetCommandList();
  void SendCommand(const std::string& request);

  // The class name the model file stores.
  virtual std::string ClassName() const { return "TBaseModul"; }
  std::string GetBaseInfo() const;
  // New bus address of the card and its poll requests (0..255; other values are refused).
  void SetAddress(int address);
  // "$" and the address as two upper-case hexadecimal digits.
  std::string AddressText() const;

 protected:
  // The address as two upper-case hexadecimal digits (AA of a request).
  std::string AddressHex() const;
  // Builds a request: kind ("!" or "?"), AA, hex2(code), then the data digits.
  std::string Request(char kind, int code, const std::string& data) const;
  // Appends an own poll request with the reply handled by HandleReply.
  void AddPollCommand(const std::string& text, bool poll_enabled);
  // Queues a request with HandleReply as reply callback; false while the interface is off.
  bool Enqueue(const std::string& request);
  // Reports a refused value through ShowError as "ERROR <class>.<operation>: <message>"
  // and returns false, or returns true when lo <= value <= hi.
  bool CheckRange(long long value, long long lo, long long hi, const char* operation) const;
  // Reports a failed text command as "ERROR <class>.TextCommand: <message>".
  void ReportTextCommandError(const std::string& message) const;
  // A numeric argument of a text command: def when empty or not a number; a number that does
  // not fit a 32-bit integer throws std::runtime_error with the message, as an out-of-range
  // value does, so it never reaches the wire as the default.
  static int NumberArgument(const std::string& token, int def, const char* too_large);
  // The card's own text commands, called with the upper-case command name for every name but
  // FreeCmd. A refused command or an unknown name throws std::runtime_error with the message
  // to report. A card without commands of its own ignores every other name.
  virtual void CardTextCommand(const std::string& name, const TTextCommandTokens& tokens, std::string& answer);
  // The output number of a port card's command (token 3, 0 when missing); outside 0..last it
  // throws with the message.
  static int PortArgument(const TTextCommandTokens& tokens, int last, const char* message);
  // The value of a port card's switching command (token 4): 0 when missing.
  static int PortValueArgument(const TTextCommandTokens& tokens);
};

// Upper-case hexadecimal with exactly the given number of digits (value must fit).
std::string Hex2(int value);
std::string Hex4(int value);
// The values in decimal, joined by ";".
template <typename Values>
std::string JoinDecimal(const Values& values) {
  std::string text;
  for (const auto& value : values) text += (text.empty() ? "" : ";") + std::to_string(value);
  return text;
}

}  // namespace travon
