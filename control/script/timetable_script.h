#pragma once
// The interpreter of one timetable: the script lines, the program counter, the return stack,
// the wait counter, the local variables and the table of external commands through which a
// script reaches the bus interfaces and the dispatcher. Free of widgets: the timetable window
// drives it one line per tick and mirrors it through ScriptHost; tests drive it directly.
//
// A line that fails leaves the program counter where it is, so the next tick tries it again;
// nothing is shown. Nothing here waits, sleeps or processes window messages.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "control/script/script_variables.h"

namespace travon {

class TBDispatcher;

// What the interpreter tells its window.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The current line moved from old_pc (-1: none) to new_pc.
  virtual void CurrentLineChanged(int old_pc, int new_pc) { (void)old_pc, (void)new_pc; }
  // The whole script was replaced (SetScript, also when a replacement waited for its line).
  virtual void ScriptReset() {}
  // Empty lines were appended from index first to the end of the script.
  virtual void LinesAppended(int first) { (void)first; }
  // A text for the message pane (lines separated by "\n").
  virtual void ShowMessage(const std::string& text) { (void)text; }
  // TIMERTIME set a new tick interval in ms.
  virtual void TickIntervalChanged(int ms) { (void)ms; }
  // The wait counter's seconds, its running state or its button state changed.
  virtual void CounterChanged() {}
};

class TimetableScript {
 public:
  // Gives a random integer r with 0 <= r < range (range is above 0).
  using RandomSource = std::function<int(int range)>;

  static constexpr int kDefaultTickInterval = 500;

  // Without a random source one seeded from the clock is used. The dispatcher (with its
  // interface list) serves the external commands; without one, bus commands answer
  // "Interface Error!" and dispatcher commands answer nothing.
  explicit TimetableScript(TBDispatcher* dispatcher = nullptr, RandomSource random = {});

  void SetHost(ScriptHost* host) { host_ = host; }
  void SetDispatcher(TBDispatcher* dispatcher) { dispatcher_ = dispatcher; }
  // The program-wide list of "#" variables, shared by every timetable; without one a private
  // list stands in.
  void SetGlobalVars(ScriptVariables* globals) { globals_ = globals != nullptr ? globals : &own_globals_; }

  // --- The script ---
  const std::vector<std::string>& Script() const { return script_; }
  int LineCount() const { return static_cast<int>(script_.size()); }
  // Replaces the script by the lines, each trimmed and normalised; no lines give one empty line.
  // Resets the wait counter and the return stack; the program counter goes to 0. Called while a
  // line runs (from a handler that line reached), the replacement waits until the line is done.
  void SetScript(const std::vector<std::string>& lines);
  // Inserts a stored line (label TAB statement TAB comment) before index (appends past the end).
  void InsertLine(int index, const std::string& stored);
  // Removes the line at index; the script keeps at least one line. False when there is none.
  bool DeleteLine(int index);
  // Sets field 0 (label), 1 (statement) or 2 (comment) of a line, unchanged, appending empty
  // lines up to it; the fields are joined again each followed by a TAB.
  void SetScriptCell(int field, int line, const std::string& text);
  // Splits a stored line at its TABs into label, statement and comment.
  static std::vector<std::string> SplitStored(const std::string& stored);

  // --- Program counter ---
  int PC() const { return pc_; }
  // Clamps PC into the script and returns it (-1 only for an empty script).
  int GetPC();
  // Moves the program counter (nothing for n below 0), appending empty lines up to it.
  void SetPC(int n);

  // --- Execution ---
  // Executes one line and gives the index of the line to execute next.
  int ExecuteLine(int index);
  // One tick of the script timer or one single step. A step reached again from inside the
  // line it runs does nothing. A script that runs past its last line gains one empty line and
  // rests there.
  void Step();
  bool Running() const { return executing_; }
  // The failure text of the line executed last, empty when it succeeded (never shown).
  const std::string& LastFailure() const { return last_failure_; }

  // --- Lookups ---
  int FindLabel(const std::string& label) const;
  // For a variable token: true with its sign ("" or "-") and value. A token that names no
  // existing variable throws ScriptFailure.
  bool ResolveVariable(const std::string& token, std::string& sign, std::string& value) const;
  static std::string NormalizeLine(const std::string& text);

  // --- External commands ---
  // Builds the table from the help lines of every bus interface and of the dispatcher.
  void BuildExternalMap();
  // NAME=TARGET lines of the table.
  std::vector<std::string> ExternalMapLines() const;
  bool HasExternal(const std::string& name) const;
  // Runs an external command; args are separated by CR. False when the name is not in the table.
  bool CallExternal(const std::string& name, const std::string& args, std::string& answer);
  static int InterfaceOfCommand(const std::string& cmd);

  // --- Return stack (top first) ---
  const std::vector<int>& ReturnStack() const { return return_stack_; }
  void ClearReturnStack() { return_stack_.clear(); }

  // --- Wait counter (the button btnCounterStop and the one-second timer Counter1) ---
  int CounterSeconds() const { return counter_tag_; }
  bool CounterEnabled() const { return counter_enabled_; }
  bool CounterRunning() const { return counter_running_; }
  // One tick of the one-second timer.
  void CounterTick();
  // Counter off, seconds 0, button disabled (a click on the button, STOP, PAUSE, RECORD, load).
  void ResetCounter();

  // --- Variables ---
  ScriptVariables& LocalVars() { return locals_; }
  const ScriptVariables& LocalVars() const { return locals_; }
  ScriptVariables& GlobalVars() { return *globals_; }

  static const std::vector<std::string>& Keywords();

 private:
  using Tokens = std::vector<std::string>;
  enum class Target { BusIfc, Dispatcher, Other };

  int ExecuteTokens(int index, const Tokens& tokens);
  int Wait(int index, const std::string& keyword, const Tokens& args);
  int Let(int index, const Tokens& args);
  int Goto(int index, const std::string& keyword, const Tokens& args);
  int RandGoto(int index, const Tokens& tokens, const Tokens& args);
  int If(int index, const std::string& keyword, const Tokens& args);
  int External(int index, const std::string& keyword, const Tokens& args);
  // The token with a variable replaced by its signed value.
  std::string ValueOf(const std::string& token) const;
  // The tokens from first on, upper-cased, variables replaced.
  Tokens ArgumentsFrom(const Tokens& tokens, std::size_t first) const;
  int Random(int range);
  void ApplyPendingScript();
  void ScriptChanged() { labels_valid_ = false; }
  void SetCounter(int tag, bool running, bool enabled);

  TBDispatcher* dispatcher_;
  RandomSource random_;
  ScriptHost* host_ = nullptr;
  std::vector<std::string> script_;
  int pc_ = 0;
  std::vector<int> return_stack_;
  ScriptVariables locals_;
  ScriptVariables own_globals_;
  ScriptVariables* globals_ = &own_globals_;
  std::vector<std::string> external_lines_;
  std::unordered_map<std::string, Target> external_;
  mutable std::unordered_map<std::string, int> labels_;
  mutable bool labels_valid_ = false;
  int counter_tag_ = 0;
  bool counter_running_ = false;
  bool counter_enabled_ = false;
  bool executing_ = false;
  bool stepping_ = false;
  std::size_t script_generation_ = 0;  // counts scripts replaced while a line ran
  bool pending_script_set_ = false;
  std::vector<std::string> pending_script_;
  std::string last_failure_;
};

// A failure of one script line, with the interpreter's own text.
class ScriptFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The example script the message pane holds when a timetable window is created.
const std::vector<std::string>& ExampleScript();

}  // namespace travon
