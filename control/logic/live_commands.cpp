/*
 * Builds the bus commands and recorded script lines of the live controls from fixed-position
 * two-character fields of a control's hint. Positions are 1-based: HintChars takes two characters
 * starting there, and HintHex and HintDecimal parse them. Button commands are text commands, while
 * throttle and sensor-stop commands are raw frames; each carries the script line to record.
 * WaitLabels and WaitBlock build labelled polling loops for double-click recording.
 */
#include "control/logic/live_commands.h"

#include <cctype>

#include "bus/base_modul.h"
#include "core/conversions.h"

namespace travon {

namespace {

std::string Tab() { return "\t"; }

// "ifc,$AA,channel" as the text commands and script lines write their first three arguments.
std::string Arguments(int ifc, int address, int channel) {
  // The address is written as two hex digits after "$". For example, ifc 1, address 26 and channel
  // 3 give "1,$", then 26 in two hex digits, then ",3".
  return std::to_string(ifc) + ",$" + IntToHexSep(address, 2, "") + "," + std::to_string(channel);
}

std::optional<LiveCommand> OutputCommand(const std::string& hint, const char* name) {
  // Fields sit at positions 3, 5 and 7. Only an unreadable channel cancels the command; interface
  // and address fall back to -1 and 0.
  const int ifc = HintHex(hint, 3, -1);
  const int address = HintHex(hint, 5, 0);
  const int channel = HintHex(hint, 7, -1);
  if (channel < 0) return std::nullopt;
  LiveCommand command;
  command.ifc = ifc;
  command.text = std::string(name) + "(" + Arguments(ifc, address, channel) + ")";
  command.record = Tab() + command.text;
  return command;
}

// The three fields of a double-click reader; nothing when one is not a number.
std::optional<std::string> WaitBlockAt(const std::string& hint, int first, const std::string& label,
                                       const std::string& let_text, const std::string& if_text) {
  const int ifc = HintHex(hint, first, -1);
  const int address = HintHex(hint, first + 2, -1);
  const int channel = HintHex(hint, first + 4, -1);
  if (ifc < 0 || address < 0 || channel < 0) return std::nullopt;
  return WaitBlock(label, let_text, ifc, address, channel, if_text);
}

// Two characters of the hint as they go into a request frame: its hexadecimal digits are
// upper-case on the wire, also when the hint was written by hand in lower case.
std::string WireChars(const std::string& hint, int pos) { return UpperCaseAscii(HintChars(hint, pos)); }

}  // namespace

std::string HintChars(const std::string& hint, int pos) {
  // Two characters from 1-based pos are needed, so the hint must have at least pos + 1 characters.
  // With 8 characters, pos 7 gives the last two, and pos 8 gives "".
  if (pos < 1 || hint.size() < static_cast<std::size_t>(pos) + 1) return std::string();
  return hint.substr(static_cast<std::size_t>(pos) - 1, 2);
}

int HintHex(const std::string& hint, int pos, int def) {
  const std::string chars = HintChars(hint, pos);
  if (chars.empty()) return def;
  return ParseIntDef("$" + chars, def);
}

int HintDecimal(const std::string& hint, int pos, int def) {
  const std::string chars = HintChars(hint, pos);
  if (chars.empty()) return def;
  for (char c : chars)
    if (!std::isdigit(static_cast<unsigned char>(c))) return def;
  // Both characters are known digits here, so stoi always succeeds and never sees a sign.
  return std::stoi(chars);
}

std::string HintProblem(const std::string& hint, int prefix_length) {
  // Three two-character fields follow the prefix. A label (prefix 3) needs 9 characters with
  // characters 4 to 9 hex; other kinds check 3 to 8.
  const std::size_t needed = static_cast<std::size_t>(prefix_length) + 6;
  if (hint.size() < needed)
    return "Busadresse \"" + hint + "\" zu kurz (" + std::to_string(needed) + " Zeichen erwartet)";
  for (std::size_t i = static_cast<std::size_t>(prefix_length); i < needed; ++i)
    if (!IsHexDigit(hint[i])) return "Busadresse \"" + hint + "\" enthält keine Hexadezimalziffern";
  return std::string();
}

std::optional<LiveCommand> TriggerCommand(const std::string& hint) { return OutputCommand(hint, "!TRIGGERN"); }

std::optional<LiveCommand> ToggleCommand(const std::string& hint) { return OutputCommand(hint, "!TOGGELN"); }

std::optional<LiveCommand> ThrottleCommand(const std::string& hint, int button_status, int speed) {
  // The channel must be decimal digits here. A hex letter in it yields no command, unlike
  // OutputCommand.
  const int channel = HintDecimal(hint, 7, -1);
  if (channel < 0) return std::nullopt;
  // Status 1 gives direction 1 and sign -1, status 3 gives 3 and +1, and anything else gives 0 and
  // 0. Speed 14 with status 3 sends 3*64+14 = 206 and records 14; with status 1 it sends 78 and
  // records -14.
  const int direction = button_status == 1 ? 1 : button_status == 3 ? 3 : 0;
  const int sign = button_status == 1 ? -1 : button_status == 3 ? 1 : 0;
  LiveCommand command;
  command.ifc = HintHex(hint, 3, -1);
  command.raw = true;
  command.text = "!" + WireChars(hint, 5) + "20" + WireChars(hint, 7) + Hex2((direction * 64 + (speed & 31)) & 0xFF);
  command.record = Tab() + "!FAHRSTUFE(" + Arguments(command.ifc, HintHex(hint, 5, 0), channel) + "," +
                   std::to_string(sign * speed) + ")";
  return command;
}

std::optional<LiveCommand> SensorStopCommand(const std::string& hint, int item_index) {
  // Indexes above 2 fall back to item 0 (AUS).
  if (item_index < 0) return std::nullopt;
  static const char* const kCodes[] = {"00", "01", "03"};
  static const char* const kNames[] = {"AUS", "BSTOP", "FSTOP"};
  const int item = item_index <= 2 ? item_index : 0;
  LiveCommand command;
  command.ifc = HintHex(hint, 3, -1);
  command.raw = true;
  command.text = "!" + WireChars(hint, 5) + "52" + WireChars(hint, 7) + kCodes[item];
  command.record = Tab() + "!SENSORSTOP(" + Arguments(command.ifc, HintHex(hint, 5, 0), HintDecimal(hint, 7, 0)) +
                   "," + kNames[item] + ")";
  return command;
}

// The label comes from the whole second of the tick: "M_12", then "M_12_2" and "M_12_3" within the
// same second. The count_in_second_ test lets the very first call start fresh whatever
// last_second_ holds.
std::string WaitLabels::Next(unsigned long long tick_ms) {
  const unsigned long long second = tick_ms / 1000;
  std::string label = "M_" + std::to_string(second);
  if (count_in_second_ > 0 && second == last_second_) {
    ++count_in_second_;
    label += "_" + std::to_string(count_in_second_);
  } else {
    last_second_ = second;
    count_in_second_ = 1;
  }
  return label;
}

std::string WaitBlock(const std::string& label, const std::string& let_text, int ifc, int address, int channel,
                      const std::string& if_text) {
  // Three lines: the label with the reader assignment, the test, and a jump back to the label.
  // Recording loops until the reader answers non-zero.
  return ":" + label + Tab() + let_text + Arguments(ifc, address, channel) + ")" + kCrLf + Tab() + if_text + kCrLf +
         Tab() + "GOTO " + label;
}

std::optional<std::string> LabelWaitBlock(const std::string& hint, const std::string& label) {
  // Label hints carry a three-character prefix, so the reader's fields start at 4; the other
  // readers start at 3.
  return WaitBlockAt(hint, 4, label, "LET GBM = ?GBM(", "IF GBM = 0 THEN ");
}

std::optional<std::string> SensorWaitBlock(const std::string& hint, const std::string& label) {
  return WaitBlockAt(hint, 3, label, "LET LS = ?SENSOR(", "IF LS = 0 THEN ");
}

// Same reader and test as the label block, but taken from position 3 of a throttle's hint.
std::optional<std::string> ThrottleWaitBlock(const std::string& hint, const std::string& label) {
  return WaitBlockAt(hint, 3, label, "LET GBM = ?GBM(", "IF GBM = 0 THEN ");
}

}  // namespace travon
