#pragma once
// What the live controls of the layout picture send and record: the fields of the bus address
// code in a control's hint, the text commands and raw requests built from them, and the script
// lines handed to a recording timetable window. No Qt.
//
// A hint is a kind prefix ("WA", "LA", "FR", "LS" of two characters, "GBM" of three) followed by
// interface, card address and channel as two hexadecimal digits each. The readers take fixed
// character positions (counted from 1) and do not look at the prefix.

#include <optional>
#include <string>

namespace travon {

// The two characters at position pos (from 1); empty when the hint is shorter.
std::string HintChars(const std::string& hint, int pos);
// The two characters at pos read as hexadecimal ("$" in front, ParseIntDef); def when they are
// not a number or missing.
int HintHex(const std::string& hint, int pos, int def);
// The two characters at pos read as a decimal number; def when they are not one or missing.
int HintDecimal(const std::string& hint, int pos, int def);

// Why the hint of a control that talks to the bus cannot be used, or empty when it can:
// it must hold three fields of two hexadecimal digits behind its prefix of prefix_length.
std::string HintProblem(const std::string& hint, int prefix_length);

// One action of a live control: the interface position to send to, the text command or raw
// request, and the script line for a recording timetable window.
struct LiveCommand {
  int ifc = -1;
  std::string text;    // the text command or the raw request
  bool raw = false;    // queued as a raw request (reply shown in the status bar)
  std::string record;  // script line, starting with TAB
};

// Turnout or uncoupler button ("!TRIGGERN") and push button ("!TOGGELN"); nothing while the
// channel field is not a number.
std::optional<LiveCommand> TriggerCommand(const std::string& hint);
std::optional<LiveCommand> ToggleCommand(const std::string& hint);
// Throttle: button_status as the throttle reports it (1 "<", 2 "H", 3 ">"), speed 0..31.
// Nothing while characters 7-8 are not a decimal number.
std::optional<LiveCommand> ThrottleCommand(const std::string& hint, int button_status, int speed);
// Light-barrier selector: item 0 "AUS", 1 "BSTOP", 2 "FSTOP"; nothing without a selected item.
std::optional<LiveCommand> SensorStopCommand(const std::string& hint, int item_index);

// The labels of recorded wait blocks: "M_" and the whole seconds of the tick count; a second
// block within the same second gets "_2", "_3" ... behind it, so each GOTO finds its own block.
class WaitLabels {
 public:
  std::string Next(unsigned long long tick_ms);

 private:
  unsigned long long last_second_ = 0;
  int count_in_second_ = 0;
};

// The wait block of three lines (CR LF between them) that repeats a query until it answers
// a value other than 0. let_text is "LET GBM = ?GBM(" or "LET LS = ?SENSOR(", if_text
// "IF GBM = 0 THEN " or "IF LS = 0 THEN ".
std::string WaitBlock(const std::string& label, const std::string& let_text, int ifc, int address, int channel,
                      const std::string& if_text);

// The wait block of an occupancy label (GBM hint, fields at 4, 6, 8) and of a light-barrier
// selector (LS hint, fields at 3, 5, 7); nothing when a field is not a number.
std::optional<std::string> LabelWaitBlock(const std::string& hint, const std::string& label);
std::optional<std::string> SensorWaitBlock(const std::string& hint, const std::string& label);
// The wait block of a throttle: it waits for the occupancy detector with the throttle's number
// on the throttle's card (a throttle card has one detector per track circuit); nothing when a
// field is not a number.
std::optional<std::string> ThrottleWaitBlock(const std::string& hint, const std::string& label);

}  // namespace travon
