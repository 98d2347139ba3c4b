/*
 * Builds the polling queries, range checks and label names and texts for occupancy labels and
 * light-barrier selectors from their hints and names. The hint readers come from live_commands, so
 * the fields are taken at fixed positions behind the prefix.
 */
#include "control/logic/poll_rules.h"

#include "control/logic/live_commands.h"
#include "core/conversions.h"

namespace travon {

PollQuery HintQuery(const std::string& hint) {
  PollQuery result;
  // rfind at position 0 only matches at the start, so this is a prefix test.
  if (hint.rfind("GBM", 0) == 0) {
    result.ifc = HintHex(hint, 4, 0);
    // Example: "GBM002102" gives interface 0 from "00" and the query "?GBM(0,$21,02)".
    result.query = "?GBM(" + std::to_string(result.ifc) + ",$" + HintChars(hint, 6) + "," + HintChars(hint, 8) + ")";
  } else if (hint.rfind("LS", 0) == 0) {
    result.ifc = HintHex(hint, 3, 0);
    result.query = "?Sensor(" + std::to_string(result.ifc) + ",$" + HintChars(hint, 5) + "," + HintChars(hint, 7) + ")";
  }
  return result;
}

std::string PollQueryProblem(const std::string& hint) {
  int channel = 0;
  int highest = 0;
  std::string what;
  if (hint.rfind("GBM", 0) == 0) {
    channel = ParseIntDef(HintChars(hint, 8), 0);
    highest = 4;
    what = "Melder";
  } else if (hint.rfind("LS", 0) == 0) {
    channel = ParseIntDef(HintChars(hint, 7), 0);
    highest = 8;
    what = "Lichtschranke";
  } else {
    return std::string();
  }
  // The channel is read as decimal, so "02" gives 2 and is accepted, while "05" on a GBM hint or a
  // non-number (read as 0) gives the message.
  if (channel >= 1 && channel <= highest) return std::string();
  return "Busadresse \"" + hint + "\": " + what + " " + std::to_string(channel) + " gibt es nicht (1 bis " +
         std::to_string(highest) + ")";
}

// Example: "lblGA_2103_Nord" gives 2103 from the field after the first "_".
int GANrFromName(const std::string& name, int def) { return ParseIntDef(GetSepField(name, 1, "_", ""), def); }

std::string LabelName(int ga_nr, const std::string& section) {
  // A negative section number is written as 0, so -5 and "N" give "lblGA_0_N".
  return "lblGA_" + std::to_string(ga_nr < 0 ? 0 : ga_nr) + "_" + section;
}

std::string LabelText(int ga_nr, int holder) {
  std::string text = "GA" + std::to_string(ga_nr);
  if (holder > 0) text += " = " + std::to_string(holder);
  return text;
}

bool AnswerIsSet(const std::string& answer) { return StrToIntEx(answer, 0) != 0; }

}  // namespace travon
