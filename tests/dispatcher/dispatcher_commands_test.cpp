/*
 * Drives TBDispatcher's text commands against a reservation table holding sections 1 to 9 plus a
 * second entry for section 5, and three known users. Each command case clears every holding,
 * applies the "before" holdings, runs TextCommand and compares the answer and the remaining
 * holdings. Hold and Holdings translate between "section=user" text and the table. Further tests
 * cover the first entry of a repeated section, unknown verbs, the Busy flag, the help text, the
 * command splitter, and ShowBestand writing into a recording grid.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error_channel.h"
#include "dispatcher/dispatcher.h"
#include "tests/support/error_log.h"

namespace travon {
namespace {

// Sections 1 to 9, then section 5 a second time; users 1001, 1002 and 1003.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id : {1001, 1002, 1003}) {
      auto user = std::make_unique<TGAUser>();
      user->ID = id;
      user->SetUserNr(id);
      // User numbers equal their IDs, so the commands can name users by either.
      dispatcher_.GAUsers->Add(std::move(user));
    }
    // Table entries 0 to 8 are sections 1 to 9; entry 9 is the second section 5.
    for (int section = 1; section <= 9; ++section) dispatcher_.Bestand->NewItem(section, 0);
    dispatcher_.Bestand->NewItem(5, 0);
  }

  // Sets holdings from "section=user" pairs separated by blanks (first entry of each section).
  void Hold(const std::string& holdings) {
    std::size_t pos = 0;
    while (pos < holdings.size()) {
      std::size_t end = holdings.find(' ', pos);
      if (end == std::string::npos) end = holdings.size();
      const std::string pair = holdings.substr(pos, end - pos);
      const std::size_t eq = pair.find('=');
      // FindByKey finds the first entry for a key, so Hold never sets entry 9.
      dispatcher_.Bestand->FindByKey(std::stoi(pair.substr(0, eq)))->Value = std::stoi(pair.substr(eq + 1));
      // Skipping the blank; after the last pair end equals size, so pos passes the end and the
      // loop stops.
      pos = end + 1;
    }
  }

  // The held entries in table order as "section=user" pairs; "#" marks the second entry of section 5.
  std::string Holdings() const {
    std::string text;
    for (int i = 0; i < dispatcher_.Bestand->Count(); ++i) {
      const TGLAUser& entry = dispatcher_.Bestand->Item(i);
      if (entry.Value == 0) continue;
      if (!text.empty()) text += ' ';
      // Entry 9 is the only one marked, since it is the second entry for section 5.
      text += (i == 9 ? "#" : "") + std::to_string(entry.Key) + "=" + std::to_string(entry.Value);
    }
    return text;
  }

  TBDispatcher dispatcher_;
};

struct CommandCase {
  const char* before;
  const char* command;
  const char* answer;
  const char* after;
};

TEST_F(DispatcherTest, TextCommandsReserveAndReleaseAsTheirAnswersSay) {
  // Answer "1" means success and "0" refusal. A reservation is all or nothing: one section held by
  // another user, a missing section list, a non-number or an unknown section refuses the whole
  // command. Sections the user already holds count as free. Negative numbers count by their
  // absolute value. "$" and "0x" give hex. Case, blanks, brackets, a trailing comma and CRLF are
  // ignored, and "?" acts like "!". A release without a list, or with 0 or X, frees everything the
  // user holds.
  const CommandCase cases[] = {
      // Reservation, all or nothing.
      {"", "!ANMELDEN(1001,5,6)", "1", "5=1001 6=1001"},
      {"6=1002", "!ANMELDEN(1001,5,6)", "0", "6=1002"},
      {"6=1002", "!ANMELDEN(1001,5,6,7)", "0", "6=1002"},
      {"5=1001", "!ANMELDEN(1001,5)", "1", "5=1001"},
      {"5=1001", "!ANMELDEN(1001,5,6)", "1", "5=1001 6=1001"},
      {"", "!ANMELDEN(1001)", "0", ""},
      {"", "!ANMELDEN(1001,0,X)", "0", ""},
      {"", "!ANMELDEN(1001,-5)", "1", "5=1001"},
      {"", "!ANMELDEN(1001,99)", "0", ""},
      {"", "!ANMELDEN(1001,4,99)", "0", ""},
      {"", "?ANMELDEN(1001,5)", "1", "5=1001"},
      {"", "!Anmelden(1001,[5,6])", "1", "5=1001 6=1001"},
      {"", "!Anmelden (1001, [5, 6])", "1", "5=1001 6=1001"},
      {"", "!ANMELDEN(1001,$5,0x6)", "1", "5=1001 6=1001"},
      {"", "!ANMELDEN(1001,5,6,)\r\n", "1", "5=1001 6=1001"},
      {"", "!ANMELDEN(1001,-2147483648)", "0", ""},
      {"", "!ANMELDEN(1001,99999999999,5)", "1", "5=1001"},
      {"5=1002", "!ANMELDEN(1001,5)", "0", "5=1002"},
      // Users: unknown, missing, not a number.
      {"", "!ANMELDEN(4711,5)", "0", ""},
      {"", "!ANMELDEN", "0", ""},
      {"", "!ANMELDEN(5x,1)", "0", ""},
      {"1=1001", "!FREIGEBEN(4711)", "0", "1=1001"},
      {"1=1001", "!FREIGEBEN(x1001)", "0", "1=1001"},
      {"1=1001", "!FREIGEBEN", "0", "1=1001"},
      // Release: everything.
      {"1=1001 2=1001 3=1002", "!FREIGEBEN(1001)", "1", "3=1002"},
      {"1=1001 2=1001 3=1002", "!FREIGEBEN(1001,0)", "1", "3=1002"},
      {"1=1001 2=1001 3=1002", "!FREIGEBEN(1001,X)", "1", "3=1002"},
      {"1=1001 2=1001", "?FREIGEBEN(1001)", "1", ""},
      // Release: the listed sections (the first sign decides, later ones count by absolute value).
      {"4=1001 5=1001 6=1001", "!FREIGEBEN(1001,5,-6)", "1", "4=1001"},
      {"5=1001 6=1002", "!FREIGEBEN(1001,5,6)", "1", "6=1002"},
      {"4=1001", "!FREIGEBEN(1001,8)", "1", "4=1001"},
      // Release: everything but the listed sections.
      {"4=1001 5=1001 6=1001 7=1001", "!FREIGEBEN(1001,-5,6)", "1", "5=1001 6=1001"},
      {"4=1001 7=1002", "!FREIGEBEN(1001,-2147483648)", "1", "7=1002"},
      // A user who holds nothing.
      {"6=1002", "!FREIGEBEN(1001,5)", "1", "6=1002"},
  };
  for (const CommandCase& c : cases) {
    // Every entry, including the second section 5, starts free for each case.
    for (TGLAUser& entry : dispatcher_.Bestand->Items()) entry.Value = 0;
    Hold(c.before);
    // A preset value shows that TextCommand always replaces the answer.
    std::string answer = "old";
    dispatcher_.TextCommand(c.command, answer);
    EXPECT_EQ(answer, c.answer) << c.command << " on " << c.before;
    EXPECT_EQ(Holdings(), c.after) << c.command << " on " << c.before;
    // Busy must be cleared again after every command, whatever its outcome.
    EXPECT_FALSE(dispatcher_.Busy);
  }
}

TEST_F(DispatcherTest, ASectionListedTwiceInTheTableIsReservedAtItsFirstEntry) {
  std::string answer;
  dispatcher_.TextCommand("!ANMELDEN(1001,5)", answer);
  EXPECT_EQ(answer, "1");
  // Section 5 goes to the first entry, at index 8; the second entry stays free, and UserOf reports
  // the holder of the first entry.
  EXPECT_EQ(Holdings(), "5=1001");
  EXPECT_EQ(dispatcher_.Bestand->UserOf(5), 1001);
}

TEST_F(DispatcherTest, UnknownVerbsAreReportedAndAnswerNothing) {
  test::ErrorLog errors;
  // An empty or blank command, one without a leading "!" or "?", and an unknown verb are all
  // treated alike.
  for (const char* command : {"!HALT(1)", "", "   ", "ANMELDEN(1001,5)", "!Schalten(0,$21,3,1)"}) {
    errors.entries.clear();
    std::string answer = "old";
    dispatcher_.TextCommand(command, answer);
    // The answer is emptied, and exactly one error report of kind mkError is logged.
    EXPECT_EQ(answer, "") << command;
    ASSERT_EQ(errors.entries.size(), 1u) << command;
    EXPECT_EQ(errors.entries[0].text, "ERROR TBDispatcher.TextCommand: Unknown Command.");
    EXPECT_EQ(errors.entries[0].kind, mkError);
  }
  // None of these commands reserves anything.
  EXPECT_EQ(Holdings(), "");
}

TEST_F(DispatcherTest, BusyRefusesReservationAndReleaseAtOnce) {
  dispatcher_.Bestand->FindByKey(4)->Value = 1001;
  dispatcher_.Busy = true;
  // While Busy is set, both calls return false and the holding of section 4 is untouched.
  EXPECT_FALSE(dispatcher_.Anmelden(1001, "5"));
  EXPECT_FALSE(dispatcher_.Freigeben(1001, ""));
  EXPECT_EQ(Holdings(), "4=1001");
  dispatcher_.Busy = false;
  // Once Busy is cleared, a release with an empty list frees everything the user holds.
  EXPECT_TRUE(dispatcher_.Freigeben(1001, ""));
  EXPECT_EQ(Holdings(), "");
}

TEST_F(DispatcherTest, CommandHelpGivesTheFourLines) {
  std::string help = "old";
  // The help replaces the old text with four lines joined by CRLF and no trailing line break.
  TBDispatcher::CommandHelp(help);
  EXPECT_EQ(help,
            "!Anmelden(UserNr,[GAnn,...,GAmm])\r\n?Anmelden(UserNr,[GAnn,...,GAmm])\r\n"
            "!Freigeben(UserNr,[-GAkk])\r\n?Freigeben(UserNr,[-GAkk])");
}

TEST(DispatcherSplit, SplitsAtSeparatorsAndDropsBrackets) {
  std::vector<std::string> tokens{"stale"};
  // The returned verb is the first token upper-cased, while the token list keeps the original
  // case. Tabs, blanks, commas, parentheses and brackets separate tokens, and ",," gives no empty
  // token.
  EXPECT_EQ(TBDispatcher::SplitCommand("?anmelden\t( 1001 ,[5,,6] )", &tokens), "?ANMELDEN");
  EXPECT_EQ(tokens, (std::vector<std::string>{"?anmelden", "1001", "5", "6"}));
  // The stale contents are replaced: empty input gives an empty verb and an empty token list.
  EXPECT_EQ(TBDispatcher::SplitCommand("", &tokens), "");
  EXPECT_TRUE(tokens.empty());
  // Without a token vector the result is empty even for a valid command.
  EXPECT_EQ(TBDispatcher::SplitCommand("!Freigeben(1)", nullptr), "");
}

// Records what the dispatcher writes into a grid with one fixed row and three columns.
class RecordingGrid : public TStringGrid {
 public:
  int FixedRows() const override { return 1; }
  int ColCount() const override { return 3; }
  void SetRowCount(int rows) override {
    // Growing keeps the existing rows, such as the header, and gives each new row three empty
    // cells.
    cells.resize(static_cast<std::size_t>(rows), std::vector<std::string>(3));
  }
  void SetCell(int col, int row, const std::string& text) override {
    // at() throws on a cell outside the grid, which fails the test.
    cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)) = text;
  }
  std::vector<std::vector<std::string>> cells;
};

TEST_F(DispatcherTest, ShowBestandFillsOneRowPerEntryAndClearsTheGridOfAnEmptyTable) {
  // A null grid is accepted and does nothing.
  dispatcher_.ShowBestand(nullptr);
  RecordingGrid grid;
  grid.cells = {{"", "GANr", "User Nr"}};
  dispatcher_.Bestand->FindByKey(2)->Value = 1002;
  dispatcher_.ShowBestand(&grid);
  // One fixed row plus the ten table entries gives 11 rows.
  ASSERT_EQ(grid.cells.size(), 11u);
  // The header row is left as it was.
  EXPECT_EQ(grid.cells[0], (std::vector<std::string>{"", "GANr", "User Nr"}));
  // Row 2 is table entry 1: section 2, user 1002, with column 0 left empty.
  EXPECT_EQ(grid.cells[2], (std::vector<std::string>{"", "2", "1002"}));
  // The last row is the second section 5, free, so the user is shown as 0.
  EXPECT_EQ(grid.cells[10], (std::vector<std::string>{"", "5", "0"}));

  dispatcher_.Bestand->Clear();
  dispatcher_.ShowBestand(&grid);
  // An empty table still leaves one blank data row below the header.
  ASSERT_EQ(grid.cells.size(), 2u);
  EXPECT_EQ(grid.cells[1], (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace travon
