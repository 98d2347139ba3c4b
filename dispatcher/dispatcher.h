#pragma once
// The dispatcher: the one object through which windows and timetables reach the model's bus
// interfaces, its track users and its reservation table. Reserves track sections all or
// nothing, releases them in three ways and answers the text commands of the timetables.

#include <memory>
#include <string>
#include <vector>

#include "bus/moduls_list.h"
#include "dispatcher/reservations.h"
#include "dispatcher/signal_timer.h"
#include "dispatcher/string_grid.h"
#include "dispatcher/track_users.h"

namespace travon {

class TGleisNetz;

class TBDispatcher {
 public:
  explicit TBDispatcher(void* owner = nullptr);
  ~TBDispatcher();
  TBDispatcher(const TBDispatcher&) = delete;
  TBDispatcher& operator=(const TBDispatcher&) = delete;

  void* Owner;
  std::string ModelPath;
  std::string ModelName;
  std::unique_ptr<TModulsList> ModulsList;
  std::unique_ptr<TGAUserList> GAUsers;
  bool Busy = false;
  std::unique_ptr<TGLAUBestand> Bestand;
  std::unique_ptr<TFahrzeuge> Fahrzeuge;
  std::unique_ptr<TSignalTimer> SignalTimer;
  // The program's track network (not owned); SetModelPath hands it the folder too.
  TGleisNetz* GleisNetz = nullptr;

  void SetModelPath(const std::string& folder);
  void SetModelName(const std::string& name);

  // Fills the grid with the reservation table; nothing without a grid.
  void ShowBestand(TStringGrid* grid) const;
  // Reserves every listed section for the user, or none of them.
  bool Anmelden(int user_nr, const std::string& list);
  // Releases sections of the user: all of them, the listed ones, or all but the listed ones.
  bool Freigeben(int user_nr, const std::string& list);

  // Splits a command at blanks, TABs, parentheses and commas (brackets removed); returns the
  // first token in upper case. Without a token list only the empty verb is returned.
  static std::string SplitCommand(const std::string& text, std::vector<std::string>* tokens);
  static void CommandHelp(std::string& help);
  // Executes one text command; errors are reported through ShowError and leave the answer empty.
  void TextCommand(const std::string& cmd, std::string& answer);
};

}  // namespace travon
