// The timetable interpreter driven directly: a dispatcher with one interface whose card records
// the text commands it receives, a random source that answers from a list, and a host that
// records what the window would show.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/base_modul.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/script/timetable_script.h"
#include "core/conversions.h"
#include "dispatcher/dispatcher.h"
#include "tests/support/error_log.h"

namespace travon {
namespace {

// A card that records every text command and answers queries from a table.
class RecordingCard : public TBaseModul {
 public:
  using TBaseModul::TBaseModul;
  // Each command is recorded before anything else, so `received` keeps even commands that get no
  // answer. The answer is cleared first, so a name missing from `answers` answers with an empty
  // string. The hook runs before the lookup, so it can reach back into the script while the
  // command is still in flight. The lookup key is the text up to the first '(' in upper case, so
  // "?GBM(0,$21,2,)" finds "?GBM". A text without '(' gives npos to substr, which keeps the whole
  // text.
  void TextCommand(const std::string& text, std::string& answer) override {
    received.push_back(text);
    answer.clear();
    if (on_command) on_command(text);
    const std::string name = UpperCaseAscii(text.substr(0, text.find('(')));
    const auto it = answers.find(name);
    if (it != answers.end()) answer = it->second;
  }
  // Help lines are separated by CR LF. The external map test expects each name, upper-cased, to
  // map to BUSIFC in this same order.
  std::string GetCommandList() override {
    return "!Fahrstufe(Ifc,Ma,FrNr,Fahrstufe)\r\n?GBM(Ifc,Ma,GBMNr)\r\n!SensorSTOP(Ifc,Ma,SenNr,EventNr)";
  }
  std::vector<std::string> received;
  // Keys must be upper case, because TextCommand upper-cases the name before it looks it up.
  std::map<std::string, std::string> answers;
  // When set, the hook is called once for every command the card receives.
  std::function<void(const std::string&)> on_command;
};

// Collects everything the script asks the window to show, and every tick interval it reports, in
// the order they arrive.
class RecordingHost : public ScriptHost {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void TickIntervalChanged(int ms) override { intervals.push_back(ms); }
  std::vector<std::string> messages;
  std::vector<int> intervals;
};

class ScriptTest : public ::testing::Test {
 protected:
  // `script` is declared last, so it is built after `dispatcher`, `randoms` and `ranges`, which
  // the random lambda and the constructor rely on. `AddModule` takes over the unique_ptr, so the
  // raw card pointer is taken before the move. User 1001 and sections 1 to 9 let the dispatcher
  // commands reserve and release sections. The external map is built here, after the card exists,
  // so the card's help lines are part of it.
  ScriptTest() : script(&dispatcher, [this](int range) { return NextRandom(range); }) {
    TRS485IFC* ifc = dispatcher.ModulsList->AddInterface("TRS485IFC")->Interface;
    std::unique_ptr<TBaseModul> owned = std::make_unique<RecordingCard>(ifc->BusMaster.get(), 0x21);
    card = static_cast<RecordingCard*>(owned.get());
    ifc->AddModule(owned);
    auto user = std::make_unique<TGAUser>();
    user->ID = 1001;
    user->SetUserNr(1001);
    dispatcher.GAUsers->Add(std::move(user));
    for (int section = 1; section <= 9; ++section) dispatcher.Bestand->NewItem(section, 0);
    script.SetHost(&host);
    script.BuildExternalMap();
  }

  // Every requested range is logged, even when the list is empty and 0 is returned. For example,
  // "RANDOM 10 5" with randoms {9} gets 9 here, and the test expects 14, which is 9 + 5.
  int NextRandom(int range) {
    ranges.push_back(range);
    if (randoms.empty()) return 0;
    const int r = randoms.front();
    randoms.pop_front();
    return r;
  }

  // Loads the lines and runs the given number of ticks.
  void Run(const std::vector<std::string>& lines, int ticks = 1) {
    // Setting a script keeps the variables, so cases run in one loop share their locals, and each
    // case must write every variable it checks.
    script.SetScript(lines);
    for (int i = 0; i < ticks; ++i) script.Step();
  }
  std::string Local(const std::string& name) const {
    const std::string* value = script.LocalVars().Find(name);
    // "(none)" tells an absent variable apart from one that holds an empty value.
    return value == nullptr ? "(none)" : *value;
  }

  TBDispatcher dispatcher;
  RecordingCard* card = nullptr;
  RecordingHost host;
  std::deque<int> randoms;
  std::vector<int> ranges;
  TimetableScript script;
};

TEST_F(ScriptTest, PredefinedLocalsInTheirOrder) {
  EXPECT_EQ(script.LocalVars().Lines(),
            (std::vector<std::string>{"AUS=0", "EIN=1", "BSTOP=1", "FSTOP=2", "BELEGT=1", "FREI=0", "TIMERTIME=500",
                                      "RUNDENZAEHLER=0", "VERSUCHE=0", "FEHLER=0", "LINKS=-1", "RECHTS=1", "LS=0",
                                      "GBM=0", "VR=18", "VL=-18", "RR=12", "RL=-12"}));
  // A fresh script already holds one empty line, with the PC on it.
  EXPECT_EQ(script.LineCount(), 1);
  EXPECT_EQ(script.PC(), 0);
}

struct LetCase {
  const char* line;
  // The source hands these out front first, one for each random draw the line makes.
  std::vector<int> randoms;
  const char* expected;
};

TEST_F(ScriptTest, LetEvaluatesLeftToRightAsThePrePassCutsTheTokens) {
  const std::vector<LetCase> cases = {
      {"LET X = 3 - 1", {}, "2"},
      {"LET X = 3 -1", {}, "3"},  // -1 becomes an operator that nothing follows
      {"LET X = - 5", {}, "0"},   // the lone minus reads as 0, the 5 is ignored
      {"LET X = 2+3", {}, "5"},
      {"LET X = 5 - 3 + 1", {}, "3"},
      {"LET X = VR", {}, "18"},
      {"LET X = -VL", {}, "18"},
      {"LET X = -VR", {}, "-18"},
      {"let x = vr + rr", {}, "30"},
      {"LET X = EIN", {}, "1"},
      {"LET X = 2147483647 + 1", {}, "-2147483648"},  // wraps in 32 bits
      {"LET X = -2147483646 - 3", {}, "2147483647"},
      {"LET X = $1F", {}, "0"},
      {"LET X = RANDOM 10 5", {9}, "14"},
      {"LET X = 7 + RANDOM 2", {1}, "1"},  // what stands before RANDOM is discarded
      {"LET X = RANDOM 0 5", {}, "5"},
      {"LET X = RANDOM -3 5", {}, "5"},  // no range: the random part is 0
      {"LET X = RANDOM", {}, "0"},
      {"LET X = RANDOM VR VL", {17}, "-1"},
      {"LET X = RANDVALUE 4 8 15", {2}, "15"},
      {"LET X = RANDVALUE VR", {}, "18"},
  };
  // Each case reloads its own randoms, so a case that draws less cannot leave values for the next
  // one. The PC check shows that the line ran and moved on; LastFailure is printed when it did
  // not. "RANDOM VR VL" with {17} gives 17 + (-18) = -1, and "RANDVALUE 4 8 15" with {2} picks 15,
  // the third value.
  for (const LetCase& c : cases) {
    SCOPED_TRACE(c.line);
    randoms.assign(c.randoms.begin(), c.randoms.end());
    Run({c.line});
    EXPECT_EQ(Local("X"), c.expected);
    EXPECT_EQ(script.PC(), 1) << script.LastFailure();
  }
  randoms.clear();
  ranges.clear();
  // A single draw, asked for the range 10 only.
  Run({"LET X = RANDOM 10 5"});
  EXPECT_EQ(ranges, std::vector<int>{10});
}

TEST_F(ScriptTest, LetShowsItsLiteralValuesAndEveryLineItsTokens) {
  // The first run's messages are cleared, so only the second run is compared. In that run "+" is
  // cut free from "3+Y2", the comment and empty lines add no message, and the literal 3 is shown
  // after the tokens.
  Run({"LET X = 3 + Y2", "// nothing", ""}, 1);
  script.LocalVars().Set("Y2", "4");
  host.messages.clear();
  Run({"LET X = 3+Y2 // sum", "// nothing", ""}, 3);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"LET\nX\n=\n3\n+\nY2", "3"}));
  EXPECT_EQ(Local("X"), "7");
}

struct IfCase {
  const char* line;
  const char* x;
  // The PC after one tick: 1 runs the next line, 2 skips it.
  int next;
};

TEST_F(ScriptTest, IfAndIfNotChooseTheNextOrTheLineAfter) {
  const std::vector<IfCase> cases = {
      {"IF X = 1 THEN", "1", 1},   {"IF X = 1 THEN", "2", 2},  {"IFNOT X = 1 THEN", "1", 2},
      {"IFNOT X = 1", "2", 1},     {"IF X<=5", "5", 1},        {"IF X <= 5", "5", 1},
      {"IF X<=5", "6", 2},         {"IF X>=5", "5", 1},        {"IF X >= 5", "4", 2},
      {"IF X < VR", "17", 1},      {"IF X > -VL", "18", 2},    {"IF X<>1", "-1", 1},  // X < ">" (0)
      {"IF X <> 1", "1", 2},       {"IF X == 1", "1", 2},      {"IF #G = 7", "0", 1},
  };
  // Names starting with '#' are read from the global set, so "IF #G = 7" holds even though X is 0.
  script.GlobalVars().Set("#G", "7");
  for (const IfCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " with X=" + c.x);
    script.LocalVars().Set("X", c.x);
    Run({c.line, "", "", ""});
    EXPECT_EQ(script.PC(), c.next);
  }
}

struct FlowCase {
  std::vector<std::string> lines;
  int ticks;
  int pc;
  // An empty string means the last line executed reported nothing.
  const char* failure;  // of the last line executed
};

TEST_F(ScriptTest, ControlFlowAndItsFailuresKeepTheLine) {
  const std::vector<FlowCase> cases = {
      {{"GOTO M1", "", ":m1 LET X = 9"}, 1, 2, ""},
      {{"GOTO 1A", ":1A"}, 3, 0, "Fehler, Marke nicht erkannt!"},
      {{"GOTO NOPE"}, 2, 0, "Fehler, Marke \"NOPE\"nicht gefunden"},
      {{"GOTO"}, 1, 0, "Fehler, Marke nicht erkannt!"},
      {{"", "", "", "GOSUB SUB", "END", ":SUB RETURN"}, 5, 4, ""},
      {{"RETURN"}, 2, 0, "Fehler, Return ohne Gosub!"},
      {{"RANDGOTO"}, 1, 0, "Fehler, keine Marke definiert."},
      {{"RANDGOTO A NOPE", ":A"}, 1, 0, "Fehler, Marke \"NOPE\"nicht gefunden."},
      {{"LET X 5"}, 1, 0, "Fehler!"},
      {{"LET X=1"}, 1, 0, "Fehler!"},  // "=" is not cut free: the target is "X=1"
      {{"LET 5X = 1"}, 1, 0, "Fehler!"},
      {{"LET X = UNDEF + 1"}, 2, 0, "Fehler! Variable UNDEF konnte nicht aufgelöst werden. "},
      {{"LET X = ?NOPE(0,$21,1)"}, 1, 0, "Unbekannter externer Befehl!"},
      {{"IF X ="}, 1, 0, "Fehler, Argument fehlt!"},
      {{"", ":LABEL", "// only a comment", "END"}, 6, 3, ""},
      {{"ENDE"}, 2, 0, ""},
      {{"STOP"}, 2, 0, ""},
      {{"EXIT"}, 2, 0, ""},
      {{"THEN"}, 2, 0, ""},
      {{"RANDOM"}, 2, 0, ""},
      {{"FAHRE LOS"}, 2, 0, ""},
      {{"!FAHRSTUFF(0,$21,2,5)"}, 2, 0, ""},  // misspelt: stays without any message
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.lines.front());
    Run(c.lines, c.ticks);
    EXPECT_EQ(script.PC(), c.pc);
    EXPECT_EQ(script.LastFailure(), c.failure);
  }
  EXPECT_TRUE(card->received.empty());
}

TEST_F(ScriptTest, GotoLandsOnTheLabelledLineAndExecutesItsStatement) {
  Run({"GOTO m1", "LET X = 1", ":M1 LET X = 2", "END"}, 2);
  EXPECT_EQ(Local("X"), "2");
  EXPECT_EQ(script.PC(), 3);
  EXPECT_EQ(script.FindLabel("m1"), 2);
  EXPECT_EQ(script.FindLabel("M2"), -1);
}

TEST_F(ScriptTest, GosubPushesTheNextLineAndReturnPopsIt) {
  Run({"", "", "", "GOSUB A", "LET X = 5", "END", ":A GOSUB B", "RETURN", ":B RETURN"}, 5);
  EXPECT_EQ(script.ReturnStack(), (std::vector<int>{7, 4}));  // top first
  EXPECT_EQ(script.PC(), 8);
  script.Step();
  script.Step();
  EXPECT_EQ(script.PC(), 4);
  EXPECT_TRUE(script.ReturnStack().empty());
  script.Step();
  EXPECT_EQ(Local("X"), "5");
}

TEST_F(ScriptTest, RunningPastTheLastLineAddsOneEmptyLineAndRestsThere) {
  // However many ticks run, only one empty stored line "\t\t" is appended, and the PC rests on it.
  Run({"LET X = 1"}, 50);
  EXPECT_EQ(script.Script(), (std::vector<std::string>{"\tLET X = 1\t", "\t\t"}));
  EXPECT_EQ(script.PC(), 1);
  Run({"IF X = 2"}, 50);  // false: the line after the next one
  EXPECT_EQ(script.LineCount(), 3);
  EXPECT_EQ(script.PC(), 2);
}

TEST_F(ScriptTest, SetPcAppendsEmptyLinesUpToTheLine) {
  Run({"END"}, 0);
  script.SetPC(3);
  EXPECT_EQ(script.Script(), (std::vector<std::string>{"\tEND\t", "\t\t", "\t\t", "\t\t"}));
  script.SetPC(-1);
  EXPECT_EQ(script.PC(), 3);
}

TEST_F(ScriptTest, TimerTimeChangesTheTickIntervalOnlyInsideItsRange) {
  // Only values from 20 to 1000 are reported to the host. 10 is still stored in the variable but
  // not reported, and 1001 is not reported either.
  Run({"LET TIMERTIME = 200"});
  Run({"LET TIMERTIME = 10"});
  EXPECT_EQ(Local("TIMERTIME"), "10");
  Run({"LET TIMERTIME = 1001"});
  Run({"LET TIMERTIME = 500", "LET TIMERTIME = TIMERTIME + 100"}, 2);
  Run({"LET TIMERTIME = 20", "LET TIMERTIME = 1000"}, 2);
  EXPECT_EQ(host.intervals, (std::vector<int>{200, 500, 600, 20, 1000}));
}

TEST_F(ScriptTest, GlobalsAreSharedByTwoTimetables) {
  ScriptVariables globals;
  // The second timetable gets the fixture's dispatcher but the default random source.
  TimetableScript other(&dispatcher);
  script.SetGlobalVars(&globals);
  other.SetGlobalVars(&globals);
  Run({"LET #Z = 1 + 2"});
  // "#z" resolves to "#Z" whatever its case, so X reads -3 and then #Z counts up to 4.
  other.SetScript({"LET X = -#z", "LET #Z = #Z + 1"});
  other.Step();
  other.Step();
  EXPECT_EQ(*other.LocalVars().Find("X"), "-3");
  EXPECT_EQ(globals.Lines(), std::vector<std::string>{"#Z=4"});
  // Global names never land in the local set.
  EXPECT_EQ(script.LocalVars().Find("#Z"), nullptr);
}

TEST_F(ScriptTest, WaitCountsDownWholeSecondsAndEndsAtTheFirstTickAfterZero) {
  for (const char* line : {"WAIT(20)", "WAIT 20", "WAIT,20", "wait x", "RANDWAIT 3 20"}) {
    SCOPED_TRACE(line);
    // X and a random value are set for the forms that read them.
    script.LocalVars().Set("X", "20");
    randoms = {1};
    Run({line, "END"});
    EXPECT_EQ(script.PC(), 0);
    EXPECT_EQ(script.CounterSeconds(), 20);
    EXPECT_TRUE(script.CounterRunning());
    EXPECT_TRUE(script.CounterEnabled());
    // 19 ticks leave 1 second; the Step between them keeps the line waiting.
    for (int second = 0; second < 19; ++second) script.CounterTick();
    script.Step();
    EXPECT_EQ(script.PC(), 0);
    EXPECT_EQ(script.CounterSeconds(), 1);
    script.CounterTick();
    EXPECT_TRUE(script.CounterRunning());  // the counter runs on until the line sees the end
    script.Step();
    EXPECT_EQ(script.PC(), 1);
    EXPECT_FALSE(script.CounterRunning());
    EXPECT_FALSE(script.CounterEnabled());
  }
}

TEST_F(ScriptTest, ShortWaitsLastOneTick) {
  // With no time, or a time of zero or less, the counter stays at 0, and the next Step already
  // moves on.
  for (const char* line : {"WAIT", "RANDWAIT", "WAIT 0", "WAIT -5", "WAIT(-VR)"}) {
    SCOPED_TRACE(line);
    Run({line, "END"});
    EXPECT_EQ(script.PC(), 0);
    EXPECT_EQ(script.CounterSeconds(), 0);
    script.Step();
    EXPECT_EQ(script.PC(), 1);
  }
}

TEST_F(ScriptTest, StoppingTheCounterRestartsAWaitWithItsFullTime) {
  Run({"WAIT 5", "END"});
  script.CounterTick();
  script.CounterTick();
  EXPECT_EQ(script.CounterSeconds(), 3);
  // Resetting mid-wait zeroes and disables the counter. The waiting line then starts its wait
  // again with the full 5 seconds on its next Step, without moving on.
  script.ResetCounter();
  EXPECT_EQ(script.CounterSeconds(), 0);
  EXPECT_FALSE(script.CounterEnabled());
  script.Step();
  EXPECT_EQ(script.PC(), 0);
  EXPECT_EQ(script.CounterSeconds(), 5);
}

TEST_F(ScriptTest, RandGotoChoosesOneOfItsLabels) {
  randoms = {2};
  Run({"RANDGOTO A, b C", ":A", ":B", ":C END"});
  EXPECT_EQ(script.PC(), 3);
  EXPECT_EQ(ranges, std::vector<int>{3});
  ranges.clear();
  // With a single label nothing is drawn.
  Run({"RANDGOTO B", ":A", ":B"});
  EXPECT_EQ(script.PC(), 2);
  EXPECT_TRUE(ranges.empty());
}

TEST_F(ScriptTest, ExternalMapComesFromTheHelpLinesOfInterfacesAndDispatcher) {
  // The first three entries come from the card's help lines, the last four from the dispatcher.
  EXPECT_EQ(script.ExternalMapLines(),
            (std::vector<std::string>{"!FAHRSTUFE=BUSIFC", "?GBM=BUSIFC", "!SENSORSTOP=BUSIFC", "!ANMELDEN=DISPATCHER",
                                      "?ANMELDEN=DISPATCHER", "!FREIGEBEN=DISPATCHER", "?FREIGEBEN=DISPATCHER"}));
  EXPECT_TRUE(script.HasExternal("!fahrstufe"));
}

struct ExternalCase {
  const char* line;
  std::vector<std::string> received;
  int pc;
};

// Each case clears the card's log, so only its own line's commands are compared.
TEST_F(ScriptTest, ExternalStatementsReachTheirCardWithTheirExactText) {
  const std::vector<ExternalCase> cases = {
      {"!FAHRSTUFE(0,$21,2,VR)", {"!FAHRSTUFE(0,$21,2,18,)"}, 1},
      {"!Fahrstufe(0,$21,2,-vl)", {"!FAHRSTUFE(0,$21,2,18,)"}, 1},
      {"!SensorSTOP(0,$21,5,FSTOP)", {"!SENSORSTOP(0,$21,5,2,)"}, 1},
      {":M1 !FAHRSTUFE 0 $21 2 0", {"!FAHRSTUFE(0,$21,2,0,)"}, 1},
      {"!FAHRSTUFE", {}, 1},                         // no interface number: "Interface Error!", goes on
      {"!FAHRSTUFE(5,$21,2,VR)", {}, 1},             // no interface 5: goes on
      {"!FAHRSTUFE(0,$21,2,VX)", {}, 0},             // undefined variable: stays
      {"!FAHRSTUFF(0,$21,2,VR)", {}, 0},             // not in the table: stays
  };
  for (const ExternalCase& c : cases) {
    SCOPED_TRACE(c.line);
    card->received.clear();
    Run({c.line, "END"});
    EXPECT_EQ(card->received, c.received);
    EXPECT_EQ(script.PC(), c.pc);
  }
}

TEST_F(ScriptTest, ExternalQueriesGiveTheirAnswerAsNumber) {
  card->answers["?GBM"] = "1";
  // The card's answer "1" becomes the value of G.
  Run({"LET G = ?GBM(0,$21,2)"});
  EXPECT_EQ(Local("G"), "1");
  EXPECT_EQ(card->received, std::vector<std::string>{"?GBM(0,$21,2,)"});
  Run({"LET G = ?GBM(5,$21,2)"});  // "Interface Error!" reads as 0
  EXPECT_EQ(Local("G"), "0");
  EXPECT_EQ(script.PC(), 1);
}

TEST_F(ScriptTest, DispatcherCommandsReserveAndRelease) {
  test::ErrorLog errors;
  // Two ticks run !ANMELDEN for sections 5 and 6 and ?ANMELDEN for section 7, which answers 1. The
  // third tick, stepped below, runs ?FREIGEBEN.
  Run({"!ANMELDEN(1001,5,6)", "LET R = ?ANMELDEN(1001,[7])", "LET F = ?FREIGEBEN(1001,-6)", "END"}, 2);
  EXPECT_EQ(dispatcher.Bestand->UserOf(5), 1001);
  EXPECT_EQ(dispatcher.Bestand->UserOf(6), 1001);
  EXPECT_EQ(Local("R"), "1");
  EXPECT_EQ(dispatcher.Bestand->UserOf(7), 1001);
  script.Step();
  EXPECT_EQ(Local("F"), "1");
  EXPECT_EQ(dispatcher.Bestand->UserOf(5), 0);
  EXPECT_EQ(dispatcher.Bestand->UserOf(6), 1001);
  // The dispatcher commands must leave no report in the error log.
  EXPECT_TRUE(errors.entries.empty());
}

TEST_F(ScriptTest, CallExternalBuildsTheCommandAndAnswersForMissingTargets) {
  std::string answer;
  // An unknown name returns false. Arguments are passed separated by CR.
  EXPECT_FALSE(script.CallExternal("!NOPE", "0", answer));
  // The command keeps the caller's case, and its arguments are joined with commas plus a trailing
  // one.
  EXPECT_TRUE(script.CallExternal("!fahrstufe", "0\r$21\r2", answer));
  EXPECT_EQ(card->received, std::vector<std::string>{"!fahrstufe(0,$21,2,)"});
  // There is no interface 7, yet the call still returns true and answers with the error text.
  EXPECT_TRUE(script.CallExternal("?GBM", "7\r$21\r2", answer));
  EXPECT_EQ(answer, "Interface Error!");

  // With no dispatcher the map holds only the four dispatcher entries, because no card contributes
  // help lines.
  TimetableScript alone;  // no dispatcher: bus commands find no interface
  alone.BuildExternalMap();
  EXPECT_EQ(alone.ExternalMapLines().size(), 4u);
  EXPECT_TRUE(alone.CallExternal("!ANMELDEN", "1001\r5", answer));
  EXPECT_EQ(answer, "");
}

TEST_F(ScriptTest, InterfaceNumberOfACommand) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"!FAHRSTUFE(0,$21,2,14,)", 0}, {"!X($0A,1)", 10}, {"!X( 3 ,1)", 3}, {"!X(A,1)", -1},
      {"!X(1)", -1},                  {"!X,1(2,3)", -1}, {"!X", -1},       {"!X(,1)", -1},
  };
  // The interface number is the first argument inside the parentheses, decimal or $-hex with
  // spaces trimmed, so "$0A" gives 10. A non-number, a lone argument, a comma before '(', missing
  // parentheses or an empty argument each give -1.
  for (const auto& [cmd, n] : cases) EXPECT_EQ(TimetableScript::InterfaceOfCommand(cmd), n) << cmd;
}

TEST_F(ScriptTest, NormalizeLineSplitsLabelStatementAndComment) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {":M1 LET X = 1 // start", ":M1\tLET X = 1\t// start"},
      {"GOTO M1", "\tGOTO M1\t"},
      {"  :Init1\tLET  VR14 = 14\r\n", ":Init1\tLET  VR14 = 14\t"},
      {"//only // comment", "\t\t//only // comment"},
      {":ALONE", ":ALONE\t\t"},
      {"", "\t\t"},
      {"WAIT(20)\t//xx sec Warten", "\tWAIT(20)\t//xx sec Warten"},
  };
  // The stored form is label, tab, statement, tab, comment. Leading blanks and CR LF are dropped,
  // inner spaces are kept, and an existing tab before "//" becomes the separator.
  for (const auto& [line, stored] : cases) EXPECT_EQ(TimetableScript::NormalizeLine(line), stored) << line;
}

TEST_F(ScriptTest, EditingTheScriptKeepsTheStoredForm) {
  Run({"END"}, 0);
  // The arguments are column then row: column 1 is the statement and column 0 the label. Writing
  // row 2 pads the script, and edited rows carry one more tab than loaded ones.
  script.SetScriptCell(1, 2, "GOTO M1");
  EXPECT_EQ(script.Script(), (std::vector<std::string>{"\tEND\t", "\t\t\t", "\tGOTO M1\t\t"}));
  script.SetScriptCell(0, 1, ":M1");
  EXPECT_EQ(script.Script()[1], ":M1\t\t\t");
  // Labels are found again after each edit, and inserting a line above shifts them.
  EXPECT_EQ(script.FindLabel("M1"), 1);
  script.InsertLine(0, "\t\t");
  EXPECT_EQ(script.FindLabel("M1"), 2);
  EXPECT_TRUE(script.DeleteLine(0));
  // Deleting past the end returns false; deleting the only line still leaves one empty line.
  EXPECT_FALSE(script.DeleteLine(7));
  script.SetScript({});
  EXPECT_EQ(script.Script(), std::vector<std::string>{"\t\t"});
  EXPECT_TRUE(script.DeleteLine(0));
  EXPECT_EQ(script.Script(), std::vector<std::string>{"\t\t"});
}

TEST_F(ScriptTest, SettingAScriptResetsTheStackAndTheCounterButKeepsVariables) {
  Run({"LET X = 4", "GOSUB A", "END", ":A WAIT 9"}, 3);
  ASSERT_EQ(script.ReturnStack().size(), 1u);
  ASSERT_EQ(script.CounterSeconds(), 9);
  script.SetScript({"END"});
  EXPECT_TRUE(script.ReturnStack().empty());
  EXPECT_EQ(script.CounterSeconds(), 0);
  EXPECT_FALSE(script.CounterRunning());
  EXPECT_EQ(Local("X"), "4");
}

TEST_F(ScriptTest, ALineThatReachesBackIntoTheScriptNeitherReentersNorLosesTheNewScript) {
  int nested_steps = 0;
  card->on_command = [&](const std::string&) {
    ++nested_steps;
    script.Step();  // a tick arriving while the line runs
    script.SetScript({"LET Y = 1", "END"});  // a load arriving while the line runs
  };
  Run({"LET A = 1", "!FAHRSTUFE(0,$21,1,0)", "LET B = 1"}, 2);
  // The nested Step runs no line, so the card gets exactly one command.
  EXPECT_EQ(nested_steps, 1);
  EXPECT_EQ(script.Script(), (std::vector<std::string>{"\tLET Y = 1\t", "\tEND\t"}));
  EXPECT_EQ(script.PC(), 0);
  script.Step();
  EXPECT_EQ(Local("Y"), "1");
  EXPECT_EQ(Local("B"), "(none)");
}

TEST_F(ScriptTest, TheExampleScriptRunsItsFirstLines) {
  Run(ExampleScript(), 12);
  EXPECT_EQ(script.LineCount(), 28);
  EXPECT_EQ(Local("VR14"), "14");
  EXPECT_EQ(Local("VL14"), "-14");
  EXPECT_EQ(script.PC(), 11);  // waiting on WAIT(20)
  EXPECT_EQ(script.CounterSeconds(), 20);
  EXPECT_EQ(card->received, (std::vector<std::string>{"!FAHRSTUFE(0,$21,2,0,)", "!FAHRSTUFE(0,$21,3,0,)",
                                                      "!FAHRSTUFE(0,$21,4,0,)"}));
}

}  // namespace
}  // namespace travon
