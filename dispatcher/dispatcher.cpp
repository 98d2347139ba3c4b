/*
 * Holds the dispatcher's lists and serves text commands that reserve and release track sections
 * for users. Reservations live in Bestand as entries whose Key is the section number and whose
 * Value is the user holding it, with 0 meaning free. TextCommand splits a command into a verb, a
 * user number and a list of integers, then hands the list as comma text to Anmelden or Freigeben.
 * Both check the user against GAUsers and hold Busy through BusyGuard while they change entries.
 */
#include "dispatcher/dispatcher.h"

#include <algorithm>
#include <stdexcept>

#include "core/conversions.h"
#include "core/error_channel.h"
#include "core/track_network.h"
#include "dispatcher/integer_text.h"

namespace travon {

namespace {

// Sets the flag for its lifetime and clears it however the operation ends.
class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyGuard() { flag_ = false; }
  // Copying is deleted so that exactly one guard clears the flag it set.
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& flag_;
};

std::vector<std::string> SplitAtComma(const std::string& list) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // Example: "3,,-7" gives "3", "" and "-7". An empty list gives one empty piece, so the result
    // is never empty, which Freigeben's use of front() needs.
    pieces.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

// The absolute value of a piece that is a non-zero integer text, 0 for any other piece.
std::int64_t SectionNumberOf(const std::string& piece) {
  std::int64_t n = 0;
  if (!TryIntegerText(Trim(piece), n)) return 0;
  return n < 0 ? -n : n;
}

const char kHelpAnmelden[] = "(UserNr,[GAnn,...,GAmm])";
const char kHelpFreigeben[] = "(UserNr,[-GAkk])";

}  // namespace

TBDispatcher::TBDispatcher(void* owner)
    : Owner(owner),
      ModulsList(std::make_unique<TModulsList>(owner)),
      GAUsers(std::make_unique<TGAUserList>()),
      Bestand(std::make_unique<TGLAUBestand>()),
      Fahrzeuge(std::make_unique<TFahrzeuge>()),
      SignalTimer(std::make_unique<TSignalTimer>()) {}

TBDispatcher::~TBDispatcher() {
  Bestand.reset();
  GAUsers.reset();
  Fahrzeuge.reset();
  SignalTimer.reset();
  ModulsList.reset();
}

void TBDispatcher::SetModelPath(const std::string& folder) {
  ModelPath = folder;
  if (GleisNetz) GleisNetz->ModelPath = folder;
  GAUsers->ModelPath = folder;
  Fahrzeuge->ModelPath = folder;
}

void TBDispatcher::SetModelName(const std::string& name) {
  ModelName = name;
  GAUsers->ModelName = name;
}

void TBDispatcher::ShowBestand(TStringGrid* grid) const {
  if (!grid) return;
  const int fixed = grid->FixedRows();
  const int count = Bestand->Count();
  // At least one data row remains: with one fixed row and no entries the grid gets 2 rows, and row
  // 1 is blanked below.
  grid->SetRowCount(fixed + std::max(1, count));
  if (count == 0) {
    // An empty table leaves no stale reservation on screen.
    for (int col = 0; col < grid->ColCount(); ++col) grid->SetCell(col, fixed, std::string());
    return;
  }
  for (int i = 0; i < count; ++i) {
    const TGLAUser& entry = Bestand->Item(i);
    grid->SetCell(0, fixed + i, std::string());
    grid->SetCell(1, fixed + i, IntToStr(entry.Key));
    grid->SetCell(2, fixed + i, IntToStr(entry.Value));
  }
}

bool TBDispatcher::Anmelden(int user_nr, const std::string& list) {
  // A call made while Busy is set fails at once, without changing any entry.
  if (Busy || GAUsers->FindByID(user_nr) == nullptr) return false;
  const BusyGuard guard(Busy);
  std::vector<TGLAUser*> collected;
  for (const std::string& piece : SplitAtComma(list)) {
    const std::int64_t n = SectionNumberOf(piece);
    if (n == 0) continue;
    TGLAUser* entry = Bestand->FindByKey(n);
    // Every piece is checked before any entry changes, so the reservation is all or nothing: one
    // unknown section, or one held by another user, returns false with nothing reserved. Sections
    // the user already holds pass and stay theirs.
    if (entry == nullptr) return false;
    if (entry->Value != 0 && entry->Value != user_nr) return false;
    collected.push_back(entry);
  }
  // A list with no usable section number reserves nothing and reports failure.
  if (collected.empty()) return false;
  for (TGLAUser* entry : collected) entry->Value = user_nr;
  return true;
}

bool TBDispatcher::Freigeben(int user_nr, const std::string& list) {
  if (GAUsers->FindByID(user_nr) == nullptr) return false;
  // Busy can only be set further up this call stack (everything runs on the main thread):
  // waiting for it would never end, and processing window messages here would let a timetable
  // tick or a window's close run inside the timetable line that called this.
  if (Busy) return false;
  const BusyGuard guard(Busy);

  std::vector<TGLAUser*> own;
  for (TGLAUser& entry : Bestand->Items()) {
    if (entry.Value == user_nr) own.push_back(&entry);
  }
  if (own.empty()) return true;

  const std::vector<std::string> pieces = SplitAtComma(list);
  std::int64_t first = 0;
  // The first piece chooses the mode. If it is not an integer or is 0, everything the user holds
  // is released. If it is positive, only the listed sections are released. If it is negative, the
  // listed sections are kept and the rest are released.
  const bool first_is_number = TryIntegerText(Trim(pieces.front()), first);
  const auto first_own_with_key = [&own](std::int64_t key) {
    return std::find_if(own.begin(), own.end(), [key](const TGLAUser* e) { return e->Key == key; });
  };

  if (!first_is_number || first == 0) {
    for (TGLAUser* entry : own) entry->Value = 0;
  } else if (first > 0) {
    for (const std::string& piece : pieces) {
      const std::int64_t n = SectionNumberOf(piece);
      if (n == 0) continue;
      const auto it = first_own_with_key(n);
      if (it != own.end()) (*it)->Value = 0;
    }
  } else {
    // Example: the user holds 3, 5 and 8. Then "-5" releases 3 and 8 and keeps 5, while "3,8"
    // releases 3 and 8. In both modes, later pieces count by their absolute value.
    for (const std::string& piece : pieces) {
      const std::int64_t n = SectionNumberOf(piece);
      if (n == 0) continue;
      const auto it = first_own_with_key(n);
      if (it != own.end()) own.erase(it);
    }
    for (TGLAUser* entry : own) entry->Value = 0;
  }
  return true;
}

std::string TBDispatcher::SplitCommand(const std::string& text, std::vector<std::string>* tokens) {
  if (tokens == nullptr) return std::string();
  tokens->clear();
  std::string current;
  for (char c : text) {
    // Example: "!Anmelden(7,[12,13])" gives the tokens "!Anmelden", "7", "12" and "13", and the
    // verb "!ANMELDEN".
    if (c == '[' || c == ']') continue;
    if (c == '\t' || c == ' ' || c == '(' || c == ')' || c == ',') {
      if (!current.empty()) tokens->push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) tokens->push_back(std::move(current));
  return tokens->empty() ? std::string() : Trim(UpperCaseAscii(tokens->front()));
}

void TBDispatcher::CommandHelp(std::string& help) {
  help = std::string("!Anmelden") + kHelpAnmelden + "\r\n" + "?Anmelden" + kHelpAnmelden + "\r\n" + "!Freigeben" +
         kHelpFreigeben + "\r\n" + "?Freigeben" + kHelpFreigeben;
}

void TBDispatcher::TextCommand(const std::string& cmd, std::string& answer) {
  answer.clear();
  try {
    std::vector<std::string> tokens;
    const std::string verb = SplitCommand(cmd, &tokens);
    std::int64_t user_nr = 0;
    const bool has_user = tokens.size() >= 2 && TryIntegerText(Trim(tokens[1]), user_nr);
    std::string list;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      std::int64_t n = 0;
      // Only integer tokens enter the list, rewritten by IntToStr. With none the list is "", which
      // Freigeben takes as release everything and Anmelden as failure.
      if (!TryIntegerText(tokens[i], n)) continue;
      if (!list.empty()) list += ',';
      list += IntToStr(n);
    }
    if (verb == "!ANMELDEN" || verb == "?ANMELDEN") {
      answer = has_user && Anmelden(static_cast<int>(user_nr), list) ? "1" : "0";
    } else if (verb == "!FREIGEBEN" || verb == "?FREIGEBEN") {
      answer = has_user && Freigeben(static_cast<int>(user_nr), list) ? "1" : "0";
    } else {
      throw std::runtime_error("Unknown Command.");
    }
  } catch (const std::exception& e) {
    // An unknown verb or any other exception leaves the answer empty, neither "1" nor "0", and is
    // reported through ShowError.
    answer.clear();
    ShowError(std::string("ERROR TBDispatcher.TextCommand: ") + e.what(), mkError);
  }
}

}  // namespace travon
