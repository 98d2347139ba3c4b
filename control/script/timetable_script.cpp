/*
 * Runs a timetable script one line per Step. Each stored line is label, statement and comment
 * separated by TABs. Step reads the program counter and ExecuteLine strips the comment and
 * tokenizes the line. ExecuteTokens dispatches on the keyword to LET, IF, GOTO/GOSUB/RETURN, WAIT,
 * RANDGOTO or an external command sent to a bus interface or the dispatcher, and returns the next
 * line, which SetPC stores and reports to the host. A failing line records its message in
 * last_failure_ and keeps the counter on itself; a script set while a line runs is held back and
 * applied when the outermost line ends.
 */
#include "control/script/timetable_script.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>

#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "core/conversions.h"
#include "core/error_channel.h"
#include "dispatcher/dispatcher.h"

namespace travon {

namespace {

// The stored form of an empty line: empty label, statement and comment, as NormalizeLine gives for
// an empty text.
constexpr const char* kEmptyLine = "\t\t";
constexpr const char* kTargetBusIfc = "BUSIFC";
constexpr const char* kTargetDispatcher = "DISPATCHER";

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Parentheses and commas separate too, so "!Fahrstufe(0,$21,2,VR14)" gives the command name and
// four arguments.
bool IsTokenSeparator(char c) { return c == '\t' || c == ' ' || c == '(' || c == ')' || c == ','; }

// Cuts the text at TAB, blank, "(", ")" and ","; empty pieces are dropped.
std::vector<std::string> Tokenize(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  const std::size_t n = text.size();
  // The pass with i == n closes the last token, which has no separator behind it.
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || IsTokenSeparator(text[i])) {
      if (i > start) tokens.emplace_back(text, start, i - start);
      start = i + 1;
    }
  }
  return tokens;
}

// The comparison operators are cut free of their neighbours; a minus directly before a digit or a
// name stays part of that token.
std::string SeparateOperators(std::string text) {
  // A text without any of these characters is returned as it is.
  if (text.find_first_of("<>+-") == std::string::npos) return text;
  // Placeholders keep ">=" and "<=" whole while single "<" and ">" get blanks around them;
  // afterwards both come back with blanks as well.
  text = ReplaceAll(text, ">=", "GREATHERTHEN");
  text = ReplaceAll(text, "<=", "SMALLERTHEN");
  text = ReplaceAll(text, ">", " > ");
  text = ReplaceAll(text, "<", " < ");
  text = ReplaceAll(text, "+", " + ");
  // Only a minus followed by a blank is made an operator, so "-18" and "-VR" stay single tokens,
  // while "A - 5" gives "A", "-", "5".
  text = ReplaceAll(text, "- ", " - ");
  text = ReplaceAll(text, "GREATHERTHEN", " >= ");
  text = ReplaceAll(text, "SMALLERTHEN", " <= ");
  return text;
}

// Splits at TABs; a TAB at the very end gives no further field.
std::vector<std::string> SplitAtTabs(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Examples: "a\tb\t" gives "a" and "b", "\t\t" gives two empty fields, "" gives none.
  while (start < text.size()) {
    const std::size_t tab = text.find('\t', start);
    if (tab == std::string::npos) {
      fields.emplace_back(text, start);
      break;
    }
    fields.emplace_back(text, start, tab - start);
    start = tab + 1;
  }
  return fields;
}

std::string JoinWith(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

// True for an empty text and for one of only TABs and blanks, such as kEmptyLine.
bool IsBlankLine(const std::string& stored) { return stored.find_first_not_of("\t ") == std::string::npos; }

// The unsigned sum is taken back as a signed 32-bit value, so 4294967295 becomes -1.
std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

[[noreturn]] void Fail(const std::string& text) { throw ScriptFailure(text); }

}  // namespace

const std::vector<std::string>& TimetableScript::Keywords() {
  // The list is split from the semicolon text once, on the first call.
  static const std::vector<std::string> keywords = [] {
    std::vector<std::string> list;
    const std::string text = "LET;IF;IFNOT;THEN;GOTO;END;WAIT;EXIT;STOP;GOSUB;RETURN;RANDOM;RANDVALUE;RANDGOTO;RANDWAIT";
    std::size_t start = 0;
    for (std::size_t semi; (semi = text.find(';', start)) != std::string::npos; start = semi + 1)
      list.push_back(text.substr(start, semi - start));
    list.push_back(text.substr(start));
    return list;
  }();
  return keywords;
}

TimetableScript::TimetableScript(TBDispatcher* dispatcher, RandomSource random)
    : dispatcher_(dispatcher), random_(std::move(random)) {
  // Without a given source, a Mersenne Twister seeded from the steady clock picks uniformly from 0
  // to range-1.
  if (!random_) {
    auto engine = std::make_shared<std::mt19937>(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    random_ = [engine](int range) { return std::uniform_int_distribution<int>(0, range - 1)(*engine); };
  }
  // The script starts with one empty line, so GetPC gives 0 rather than -1.
  script_.push_back(kEmptyLine);
  // These locals are set before any script runs, so statements can use them as named constants;
  // SetScript does not clear them.
  for (const char* pair : {"AUS=0", "EIN=1", "BSTOP=1", "FSTOP=2", "BELEGT=1", "FREI=0"}) {
    const std::string text = pair;
    const std::size_t eq = text.find('=');
    locals_.Set(text.substr(0, eq), text.substr(eq + 1));
  }
  // TIMERTIME starts at the default tick; Let reports later changes of it to the host.
  locals_.Set("TIMERTIME", IntToStr(kDefaultTickInterval));
  for (const char* pair : {"RUNDENZAEHLER=0", "VERSUCHE=0", "FEHLER=0", "LINKS=-1", "RECHTS=1", "LS=0", "GBM=0",
                           "VR=18", "VL=-18", "RR=12", "RL=-12"}) {
    const std::string text = pair;
    const std::size_t eq = text.find('=');
    locals_.Set(text.substr(0, eq), text.substr(eq + 1));
  }
}

// --- The script ---

void TimetableScript::SetScript(const std::vector<std::string>& lines) {
  // While a line runs (for example an external command that loads a script) the lines are only
  // kept; ExecuteLine applies them when the outermost line ends.
  if (executing_) {
    pending_script_ = lines;
    pending_script_set_ = true;
    return;
  }
  // A new script starts with no wait pending and no GOSUB return addresses.
  ResetCounter();
  script_.clear();
  return_stack_.clear();
  ScriptChanged();
  std::size_t i = 0;
  try {
    script_.reserve(lines.size() + 1);
    // i is kept outside the loop so the error names the line that failed; the lines before it stay
    // in the script.
    for (; i < lines.size(); ++i) script_.push_back(NormalizeLine(Trim(lines[i])));
  } catch (const std::exception& e) {
    ShowError("Error on Line " + std::to_string(i) + ": " + e.what(), mkError);
  }
  if (host_ != nullptr) host_->ScriptReset();
  // SetPC(0) also adds one empty line when lines was empty, so the script never stays empty.
  SetPC(0);
}

void TimetableScript::ApplyPendingScript() {
  if (!pending_script_set_) return;
  pending_script_set_ = false;
  // The flag is cleared and the lines moved out first, so SetScript does not hold them back again.
  const std::vector<std::string> lines = std::move(pending_script_);
  pending_script_.clear();
  SetScript(lines);
}

void TimetableScript::InsertLine(int index, const std::string& stored) {
  // Example: -3 inserts at the front, an index past the end appends.
  index = std::clamp(index, 0, LineCount());
  script_.insert(script_.begin() + index, stored);
  ScriptChanged();
}

bool TimetableScript::DeleteLine(int index) {
  if (index < 0 || index >= LineCount()) return false;
  // The last line is blanked instead of removed, so deleting never leaves an empty script.
  if (script_.size() == 1) {
    script_[0] = kEmptyLine;
  } else {
    script_.erase(script_.begin() + index);
  }
  ScriptChanged();
  return true;
}

void TimetableScript::SetScriptCell(int field, int line, const std::string& text) {
  if (field < 0 || line < 0) return;
  while (LineCount() < line + 1) script_.push_back("\t\t\t");
  std::vector<std::string> fields = SplitAtTabs(script_[static_cast<std::size_t>(line)]);
  if (static_cast<int>(fields.size()) < field + 1) fields.resize(static_cast<std::size_t>(field) + 1);
  fields[static_cast<std::size_t>(field)] = text;
  std::string joined;
  // Each field gets a TAB behind it: setting field 1 of "\t\t\t" to "WAIT(5)" gives
  // "\tWAIT(5)\t\t".
  for (const std::string& f : fields) joined += f + "\t";
  script_[static_cast<std::size_t>(line)] = std::move(joined);
  ScriptChanged();
}

std::vector<std::string> TimetableScript::SplitStored(const std::string& stored) {
  std::vector<std::string> fields = SplitAtTabs(stored);
  // Pads to exactly label, statement and comment, or drops fields beyond them.
  fields.resize(3);
  return fields;
}

std::string TimetableScript::NormalizeLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    // CR and LF are dropped and TABs become blanks before the fields are cut, so TABs in the input
    // never end up inside a field.
    if (c == '\r' || c == '\n') continue;
    line += c == '\t' ? ' ' : c;
  }
  line = Trim(line);
  std::string comment;
  const std::size_t slashes = line.find("//");
  // Everything from the first "//" goes to the comment field, "//" included.
  if (slashes != std::string::npos) {
    comment = line.substr(slashes);
    line = Trim(line.substr(0, slashes));
  }
  std::string label;
  // A label runs from ":" to the first blank: ":Init1\tLET VR14 = 14" becomes ":Init1", "LET VR14
  // = 14" and an empty comment.
  if (!line.empty() && line[0] == ':') {
    const std::size_t blank = line.find(' ');
    label = line.substr(0, blank);
    line = blank == std::string::npos ? std::string() : Trim(line.substr(blank));
  }
  return label + "\t" + Trim(line) + "\t" + comment;
}

// --- Program counter ---

int TimetableScript::GetPC() {
  // The counter is pulled back into the script; an empty script gives -1.
  if (pc_ > LineCount() - 1) pc_ = LineCount() - 1;
  if (pc_ < 0) pc_ = script_.empty() ? -1 : 0;
  return pc_;
}

void TimetableScript::SetPC(int n) {
  // Negative targets are ignored and the counter stays where it was.
  if (n < 0) return;
  const int old = pc_;
  pc_ = n;
  const int first_new = LineCount();
  // A target past the end grows the script with empty lines up to it, and the host learns the
  // first new line.
  if (first_new < n + 1) {
    script_.resize(static_cast<std::size_t>(n) + 1, kEmptyLine);
    ScriptChanged();
    if (host_ != nullptr) host_->LinesAppended(first_new);
  }
  if (host_ != nullptr) host_->CurrentLineChanged(old, n);
}

// --- Execution ---

void TimetableScript::Step() {
  // A Step reached again while one is running does nothing.
  if (stepping_) return;
  stepping_ = true;
  // The guard clears stepping_ on every way out, the early returns included.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{stepping_};

  const int pc = GetPC();
  if (pc < 0) return;
  const std::size_t generation_before = script_generation_;
  int next = ExecuteLine(pc);
  // A script applied during the line already set its own counter, which the next line of the old
  // script must not overwrite.
  if (script_generation_ != generation_before) return;  // a new script came in while the line ran
  // Past the end the script gains one empty line and rests on it instead of growing each tick.
  if (next >= LineCount() && pc == LineCount() - 1 && IsBlankLine(script_.back())) next = pc;
  SetPC(next);
}

int TimetableScript::ExecuteLine(int index) {
  // Only the outermost call clears last_failure_ and applies a pending script; a call made while a
  // line runs leaves both alone.
  const bool outermost = !executing_;
  executing_ = true;
  if (outermost) last_failure_.clear();
  int next = index;
  try {
    // Goes to the catch below like any statement error, so the counter stays put.
    if (index < 0 || index >= LineCount()) Fail("Index of Makrolist out of Range!");
    std::string text = script_[static_cast<std::size_t>(index)];
    // Cuts from the comment on; the label field stays and becomes the first token.
    const std::size_t comment = text.find("//");
    if (comment != std::string::npos) text.erase(comment);
    const Tokens tokens = Tokenize(SeparateOperators(std::move(text)));
    // The host is shown the line's tokens, one per line.
    if (!tokens.empty() && host_ != nullptr) host_->ShowMessage(JoinWith(tokens, "\n"));
    next = ExecuteTokens(index, tokens);
  } catch (const std::exception& e) {
    last_failure_ = e.what();
    next = index;
  } catch (...) {
    last_failure_ = "unbekannter Fehler";
    next = index;
  }
  if (outermost) {
    executing_ = false;
    // The generation step tells Step that the counter now belongs to the new script.
    if (pending_script_set_) {
      ++script_generation_;
      ApplyPendingScript();
      next = GetPC();
    }
  }
  return next;
}

int TimetableScript::ExecuteTokens(int index, const Tokens& tokens) {
  if (tokens.empty()) return GetPC() + 1;
  std::size_t first = 0;
  // A first token starting with ":" is the label; a line with only a label goes on to the next
  // line.
  if (tokens[0][0] == ':') {
    if (tokens.size() == 1) return GetPC() + 1;
    first = 1;
  }
  const std::string keyword = UpperCaseAscii(tokens[first]);
  const Tokens args(tokens.begin() + static_cast<std::ptrdiff_t>(first) + 1, tokens.end());

  // Any keyword starting with END, such as "ENDE", holds the counter on this line.
  if (keyword.compare(0, 3, "END") == 0) return index;
  if (keyword == "WAIT" || keyword == "RANDWAIT") return Wait(index, keyword, args);
  const auto& keywords = Keywords();
  // Anything not in the keyword list, such as "!FAHRSTUFE", is tried as an external command.
  if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) return External(index, keyword, args);
  if (keyword == "LET") return Let(index, args);
  if (keyword == "GOTO" || keyword == "GOSUB") return Goto(index, keyword, args);
  if (keyword == "RANDGOTO") return RandGoto(index, tokens, args);
  // GOSUB puts return addresses at the front, so the front is the most recent one.
  if (keyword == "RETURN") {
    if (return_stack_.empty()) Fail("Fehler, Return ohne Gosub!");
    const int target = return_stack_.front();
    return_stack_.erase(return_stack_.begin());
    return target;
  }
  if (keyword == "IF" || keyword == "IFNOT") return If(index, keyword, args);
  // These keep the counter on this line, so the script rests here.
  return index;  // THEN, EXIT, STOP, RANDOM, RANDVALUE as statements
}

int TimetableScript::External(int index, const std::string& keyword, const Tokens& args) {
  // An unknown command name keeps the counter on this line rather than failing.
  if (!HasExternal(keyword)) return index;
  std::string answer;
  // Arguments are resolved, so VR14 is sent as its value while "$21" stays text.
  if (!CallExternal(keyword, JoinWith(ArgumentsFrom(args, 0), "\r"), answer)) Fail("Fehler bei Externem Befehl");
  return GetPC() + 1;
}

int TimetableScript::Wait(int index, const std::string& keyword, const Tokens& tokens) {
  const Tokens args = ArgumentsFrom(tokens, 0);
  int n = 0;
  if (!args.empty()) {
    // RANDWAIT waits one of its arguments, picked at random; WAIT uses the first.
    const std::size_t pick = keyword == "RANDWAIT" ? static_cast<std::size_t>(Random(static_cast<int>(args.size()))) : 0;
    n = StrToIntEx(args[pick], 0);
  }
  n = std::max(n, 0);  // a negative time would never count down

  // The first pass starts the count and stays; while it runs the line is held; once it reaches 0
  // the counter is disabled and the script moves on.
  if (counter_enabled_ && counter_tag_ != 0) {
    SetCounter(counter_tag_, counter_running_, counter_running_);
    return index;
  }
  if (counter_enabled_) {
    SetCounter(counter_tag_, false, false);
    return GetPC() + 1;
  }
  // A count left over with counting off is dropped and the script goes on.
  if (counter_tag_ != 0) {
    SetCounter(0, false, false);
    return GetPC() + 1;
  }
  // Example: WAIT(20) sets the count to 20 and holds; WAIT(0) still costs one more Step before
  // moving on.
  SetCounter(n, true, true);
  return index;
}

int TimetableScript::Let(int index, const Tokens& args) {
  (void)index;
  // The second argument must be "=".
  if (args.size() < 2 || args[1] != "=") Fail("Fehler!");
  const std::string name = UpperCaseAscii(args[0]);
  if (!(name[0] == '#' || IsLetter(name[0]))) Fail("Fehler!");
  // A name starting with "#" goes to the shared globals, any other to this script's locals.
  ScriptVariables& list = name[0] == '#' ? *globals_ : locals_;
  // Declared first, so "LET X = X + 1" on a new X reads its empty value as 0 instead of failing.
  list.Declare(name);

  // Unsigned arithmetic wraps on overflow instead of being undefined; Wrap turns the sum back into
  // a signed value.
  std::uint32_t accumulator = 0;
  std::string op = "+";
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string token = UpperCaseAscii(args[i]);
    // After a value only a token starting with + or - is taken, as the next operator.
    if (op.empty() && (token[0] == '+' || token[0] == '-')) {
      op = token;
      continue;
    }
    std::int32_t value = 0;
    std::string sign;
    std::string text;
    // Example: "LET X = 5 - VR" with VR=18 adds 5, takes "-", subtracts 18 and stores -13.
    if (ResolveVariable(token, sign, text)) {
      value = StrToIntEx(sign + text, 0);
    } else if (token == "RANDOM") {
      const Tokens rest = ArgumentsFrom(args, i + 1);
      const int range = rest.size() > 0 ? StrToIntEx(rest[0], 0) : 0;
      const int base = rest.size() > 1 ? StrToIntEx(rest[1], 0) : 0;
      const int r = range > 0 ? Random(range) : 0;
      accumulator = static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(r);
      break;
    } else if (token == "RANDVALUE") {
      const Tokens rest = ArgumentsFrom(args, i + 1);
      if (rest.empty()) Fail("Fehler!");
      accumulator = static_cast<std::uint32_t>(StrToIntEx(rest[static_cast<std::size_t>(Random(static_cast<int>(rest.size())))], 0));
      break;
    } else if (token[0] == '?') {
      if (!HasExternal(token)) Fail("Unbekannter externer Befehl!");
      std::string answer;
      if (!CallExternal(token, JoinWith(ArgumentsFrom(args, i + 1), "\r"), answer)) Fail("Fehler bei externem Befehl");
      accumulator = static_cast<std::uint32_t>(StrToIntEx(answer, 0));
      break;
    } else {
      // A literal number; text that is no number counts as 0.
      value = StrToIntEx(token, 0);
      if (host_ != nullptr) host_->ShowMessage(IntToStr(value));
    }
    if (op == "+") {
      accumulator += static_cast<std::uint32_t>(value);
    } else if (op == "-") {
      accumulator -= static_cast<std::uint32_t>(value);
    }
    op.clear();
  }
  const std::int32_t result = Wrap(accumulator);
  list.Set(name, IntToStr(result));
  // Only values from 20 to 1000 are passed on to the host as a new tick interval; others are just
  // stored.
  if (name == "TIMERTIME" && result >= 20 && result <= 1000 && host_ != nullptr) host_->TickIntervalChanged(result);
  return GetPC() + 1;
}

int TimetableScript::Goto(int index, const std::string& keyword, const Tokens& args) {
  (void)index;
  if (args.empty()) Fail("Fehler, Marke nicht erkannt!");
  const std::string label = UpperCaseAscii(args[0]);
  // A label argument must start with a letter; the ":" belongs only to the stored label.
  if (!IsLetter(label[0])) Fail("Fehler, Marke nicht erkannt!");
  const int target = FindLabel(label);
  if (target < 0) Fail("Fehler, Marke \"" + label + "\"nicht gefunden");
  // The line after this one is what a later RETURN goes back to.
  if (keyword == "GOSUB") return_stack_.insert(return_stack_.begin(), GetPC() + 1);
  return target;
}

int TimetableScript::RandGoto(int index, const Tokens& tokens, const Tokens& args) {
  (void)index;
  DebugOutLines(JoinWith(tokens, "\r\n"));
  std::vector<int> targets;
  // Labels are taken as written, not resolved as variables, and empty ones are skipped.
  for (const std::string& arg : args) {
    const std::string label = Trim(UpperCaseAscii(arg));
    if (label.empty()) continue;
    const int target = FindLabel(label);
    if (target < 0) Fail("Fehler, Marke \"" + label + "\"nicht gefunden.");
    targets.push_back(target);
  }
  if (targets.empty()) Fail("Fehler, keine Marke definiert.");
  // Each listed label is equally likely; a label listed twice counts twice.
  return targets[static_cast<std::size_t>(Random(static_cast<int>(targets.size())))];
}

int TimetableScript::If(int index, const std::string& keyword, const Tokens& args) {
  (void)index;
  if (args.size() < 3) Fail("Fehler, Argument fehlt!");
  // Both sides can be variables or numbers; text that reads as neither counts as 0.
  const int a = StrToIntEx(ValueOf(UpperCaseAscii(args[0])), 0);
  const std::string op = UpperCaseAscii(args[1]);
  const int b = StrToIntEx(ValueOf(UpperCaseAscii(args[2])), 0);
  bool holds = false;
  if (op == "=") {
    holds = a == b;
  } else if (op == "<") {
    holds = a < b;
  } else if (op == ">") {
    holds = a > b;
  } else if (op == "<=") {
    holds = a <= b;
  } else if (op == ">=") {
    holds = a >= b;
  }
  // An unknown operator never holds, so IF goes to the second line on and IFNOT to the next one.
  if (keyword == "IFNOT") holds = !holds;
  // Holding goes to the next line, usually a GOTO; otherwise that line is skipped: in the example,
  // GBM2103 = 0 loops back to WarteGBM1.
  return GetPC() + (holds ? 1 : 2);
}

// --- Lookups ---

int TimetableScript::FindLabel(const std::string& label) const {
  // The label table is built once from the first field of each line and kept until labels_valid_
  // is cleared again.
  if (!labels_valid_) {
    labels_.clear();
    for (int i = 0; i < LineCount(); ++i) {
      const std::string& line = script_[static_cast<std::size_t>(i)];
      const std::size_t tab = line.find('\t');
      const std::size_t length = tab == std::string::npos ? line.size() : tab;
      // Fields shorter than two characters cannot hold a ":" and a name.
      if (length < 2) continue;
      // emplace keeps the first line of a duplicated label.
      labels_.emplace(Trim(UpperCaseAscii(line.substr(0, length))), i);
    }
    labels_valid_ = true;
  }
  // Both sides are upper case, so "goto warteGBM1" finds ":WarteGBM1".
  const auto it = labels_.find(":" + UpperCaseAscii(label));
  return it == labels_.end() ? -1 : it->second;
}

bool TimetableScript::ResolveVariable(const std::string& token, std::string& sign, std::string& value) const {
  sign.clear();
  value.clear();
  if (token.empty()) return false;
  const std::string upper = UpperCaseAscii(token);
  // These are left to Let, which reads their arguments.
  if (upper == "RANDOM" || upper == "RANDVALUE") return false;
  std::string name;
  if (upper[0] == '#' || IsLetter(upper[0])) {
    name = upper;
  } else if (upper[0] == '-' && upper.size() > 1 && (upper[1] == '#' || IsLetter(upper[1]))) {
    sign = "-";
    name = upper.substr(1);
  } else {
    return false;
  }
  // A "#" in the first or second place makes the name global.
  const bool global = name[0] == '#' || (name.size() > 1 && name[1] == '#');
  const std::string* found = (global ? *globals_ : locals_).Find(name);
  // An unknown name stops the line instead of being read as 0.
  if (found == nullptr) Fail("Fehler! Variable " + name + " konnte nicht aufgelöst werden. ");
  value = *found;
  // Two minus signs cancel: "-VL" with VL=-18 gives "18".
  if (sign == "-" && value.size() > 1 && value[0] == '-') {
    value.erase(0, 1);
    sign.clear();
  }
  return true;
}

std::string TimetableScript::ValueOf(const std::string& token) const {
  std::string sign;
  std::string value;
  // Text that is not a variable name, such as "$21", "=" or "14", comes back unchanged.
  return ResolveVariable(token, sign, value) ? sign + value : token;
}

TimetableScript::Tokens TimetableScript::ArgumentsFrom(const Tokens& tokens, std::size_t first) const {
  Tokens args;
  // Each token is upper-cased and resolved, so arguments can name variables.
  for (std::size_t i = first; i < tokens.size(); ++i) args.push_back(ValueOf(UpperCaseAscii(tokens[i])));
  return args;
}

// Ranges of 0 and 1 give 0 without asking the source; a value outside 0..range-1 is clamped into
// it.
int TimetableScript::Random(int range) { return range > 1 ? std::clamp(random_(range), 0, range - 1) : 0; }

// --- External commands ---

void TimetableScript::BuildExternalMap() {
  // Each help line gives a command name and where it is sent; this runs on request, and until it
  // does no external command is known.
  external_lines_.clear();
  external_.clear();
  const auto add = [this](const std::string& help, Target target, const char* target_name) {
    std::size_t start = 0;
    while (start < help.size()) {
      std::size_t end = help.find_first_of("\r\n", start);
      if (end == std::string::npos) end = help.size();
      const std::string line = UpperCaseAscii(help.substr(start, end - start));
      // CR LF counts as one line break, a lone CR or LF as one.
      start = end + (help.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      const std::size_t paren = line.find('(');
      // The name is the line's text before "("; a line without one adds an empty name.
      const std::string name = paren == std::string::npos ? std::string() : line.substr(0, paren);
      external_lines_.push_back(name + "=" + target_name);
      // emplace keeps the first entry, so bus commands added first win over dispatcher commands of
      // the same name, while external_lines_ lists both.
      external_.emplace(name, target);
    }
  };
  if (dispatcher_ != nullptr && dispatcher_->ModulsList) add(dispatcher_->ModulsList->GetCommandList(), Target::BusIfc, kTargetBusIfc);
  std::string help;
  TBDispatcher::CommandHelp(help);
  add(help, Target::Dispatcher, kTargetDispatcher);
}

std::vector<std::string> TimetableScript::ExternalMapLines() const { return external_lines_; }

bool TimetableScript::HasExternal(const std::string& name) const {
  return external_.find(UpperCaseAscii(name)) != external_.end();
}

bool TimetableScript::CallExternal(const std::string& name, const std::string& args, std::string& answer) {
  const auto it = external_.find(UpperCaseAscii(name));
  if (it == external_.end()) return false;
  std::string arguments;
  // Each argument gets a comma behind it.
  if (!args.empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t cr = args.find('\r', start);
      arguments += args.substr(start, cr == std::string::npos ? std::string::npos : cr - start) + ",";
      if (cr == std::string::npos) break;
      start = cr + 1;
    }
  }
  // Example: "?GBM" with 0, $21 and 2 becomes "?GBM(0,$21,2,)".
  const std::string cmd = name + "(" + arguments + ")";
  answer.clear();
  switch (it->second) {
    case Target::BusIfc: {
      // The interface is chosen by the command's first argument.
      TRS485IFC* ifc = dispatcher_ != nullptr && dispatcher_->ModulsList
                           ? dispatcher_->ModulsList->GetInterface(InterfaceOfCommand(cmd))
                           : nullptr;
      if (ifc == nullptr) {
        // A missing interface or dispatcher still counts as a call; only an unknown name returns
        // false.
        answer = "Interface Error!";
      } else {
        ifc->TextCommand(cmd, answer);
      }
      break;
    }
    case Target::Dispatcher:
      if (dispatcher_ != nullptr) dispatcher_->TextCommand(cmd, answer);
      break;
    case Target::Other:
      answer = "Unknown external Interface!";
      break;
  }
  return true;
}

int TimetableScript::InterfaceOfCommand(const std::string& cmd) {
  const std::size_t paren = cmd.find('(');
  const std::size_t comma = cmd.find(',');
  // Example: "?GBM(0,$21,2,)" gives 0; no "(" or a first "," before it gives -1.
  if (paren == std::string::npos || comma == std::string::npos || comma < paren) return -1;
  return ParseIntDef(cmd.substr(paren + 1, comma - paren - 1), -1);
}

// --- Wait counter ---

void TimetableScript::SetCounter(int tag, bool running, bool enabled) {
  counter_tag_ = tag;
  counter_running_ = running;
  counter_enabled_ = enabled;
  // The host is told of each counter change, the ones during a Step included.
  if (host_ != nullptr) host_->CounterChanged();
}

void TimetableScript::CounterTick() {
  // Counts down to 0 and stays there; enabled follows running.
  SetCounter(counter_tag_ > 0 ? counter_tag_ - 1 : counter_tag_, counter_running_, counter_running_);
}

void TimetableScript::ResetCounter() { SetCounter(0, false, false); }

// --- The example ---

const std::vector<std::string>& ExampleScript() {
  // A sample script in the typed form, before NormalizeLine: labels, a WAIT, and IF/GOTO loops
  // that poll a detector until it reports.
  static const std::vector<std::string> lines = {
      "//Kommentare werden mit '//' eingeleitet, und deren Inhalte ignoriert",
      "//Leerzeilen werden übergangen.",
      "//Beispiel eines Fahrtablaufs für den Fahrtrecorder,",
      "// Fahrt von Gleisabschnitt GA2102 nach GA2104",
      "//",
      ":Init1\tLET VR14 = 14",
      "\tLET VL14 = -14",
      "\tLET GBM2103 = 0",
      ":StopAll\t!Fahrstufe(0,$21,2,0)",
      "\t!Fahrstufe(0,$21,3,0)",
      "\t!Fahrstufe(0,$21,4,0)",
      "\tWAIT(20)\t//xx sec Warten",
      ":NachRechts\t!Fahrstufe(0,$21,2,VR14)",
      "\t!Fahrstufe(0,$21,3,VR14)",
      "\t!Fahrstufe(0,$21,4,VR14)",
      ":WarteGBM1\tLET GBM2103 = ?GBM(0,$21,2)",
      "\tIF GBM2103 = 0 THEN",
      "\tGOTO WarteGBM1",
      "\t!Fahrstufe(0,$21,2,0)",
      "\tWAIT(15)\t//xx sec Warten",
      ":NachLinks\t!Fahrstufe(0,$21,2,VL14)",
      "\t!Fahrstufe(0,$21,3,VL14)",
      "\t!Fahrstufe(0,$21,4,VL14)",
      ":WarteGBM2\tLET GBM2103 = ?GBM(0,$21,4)",
      "\tIF GBM2103 = 0 THEN",
      "\tGOTO WarteGBM2",
      "\t!Fahrstufe(0,$21,4,0)",
      "\tGOTO StopAll",
  };
  return lines;
}

}  // namespace travon
