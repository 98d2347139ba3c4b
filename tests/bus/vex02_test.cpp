/*
 * Exercises TVex02 with no interface (each card is built with nullptr), so every effect is read
 * back from the card's fields: text commands against the Ports image, replies decoded by
 * HandleReply, settings dumps, timing values, setters and defaults. ErrorLog collects the error
 * texts reported while it lives, and EventCounter counts OnChange calls through Bind. Each case
 * builds a fresh card, so no case sees state left by another.
 */
#include "bus/vex02.h"

#include <gtest/gtest.h>

#include "core/conversions.h"
#include "tests/bus/card_test_util.h"

namespace travon {
namespace {

using test::ErrorLog;
using test::EventCounter;
using test::Reply;

// One text command, whether the card polls, Ports before and the Ports expected after, and the one
// error text expected, or "" for none.
struct ImageCase {
  const char* command;
  bool polling;
  std::uint16_t before;
  std::uint16_t after;
  const char* error;
};

TEST(Vex02, ImageRulesOfTheControlPath) {
  // Port 4 is bit 0x0010 and port 15 is bit 0x8000. With polling on, these set commands leave the
  // image alone. The C variants in this table only ever set bits. SchaltenMsk(4,15,5) puts 5 into
  // bits 4 to 7: 0xFFFF & ~0x00F0 = 0xFF0F, then | 0x0050 = 0xFF5F. Port numbers 16 and -1 are
  // refused.
  const ImageCase cases[] = {
      {"!Schalten(0,$30,4,1)", true, 0x0000, 0x0000, ""},
      {"!Schalten(0,$30,4,1)", false, 0x0000, 0x0010, ""},
      {"!Schalten(0,$30,4,0)", false, 0x0010, 0x0000, ""},
      {"!CSchalten(0,$30,4,0)", false, 0x0010, 0x0010, ""},
      {"!CSchalten(0,$30,4,1)", false, 0x0000, 0x0010, ""},
      {"!CToggeln(0,$30,4)", false, 0x0000, 0x0010, ""},
      {"!CToggeln(0,$30,4)", false, 0x0010, 0x0010, ""},
      {"!Toggeln(0,$30,4)", false, 0x0010, 0x0000, ""},
      {"!Toggeln(0,$30,4)", true, 0x0010, 0x0010, ""},
      {"!Triggern(0,$30,4)", false, 0x0000, 0x0000, ""},
      {"!Blinken(0,$30,15,1)", false, 0x0000, 0x8000, ""},
      {"!CBlinken(0,$30,15,0)", false, 0x8000, 0x8000, ""},
      {"!SchaltenMsk(0,$30,4,15,5)", false, 0xFFFF, 0xFF5F, ""},
      {"!CSchaltenMsk(0,$30,4,15,5)", false, 0xFF5F, 0xFF5F, ""},
      {"!SchaltenMsk(0,$30,4,15,5)", true, 0xFFFF, 0xFFFF, ""},
      {"!SchaltenMsk(0,$30,12,255,255)", false, 0x0000, 0x0000, "ERROR TVex02.TextCommand: Range check error"},
      {"!SchaltenMsk(0,$30,12,255,255)", true, 0x0000, 0x0000, ""},
      {"!SchaltenMsk(0,$30,4,15)", false, 0x0000, 0x0000, "ERROR TVex02.TextCommand: Parameterfehler!"},
      {"!SchaltenMsk(0,$30,16,1,1)", false, 0x0000, 0x0000, "ERROR TVex02.TextCommand: Parameterfehler!"},
      {"!SchaltenMsk(0,$30,0,256,1)", false, 0x0000, 0x0000, "ERROR TVex02.TextCommand: Parameterfehler!"},
      {"!Triggern(0,$30,16)", false, 0x0000, 0x0000, "ERROR TVex02.TextCommand: PortNr. overflow."},
      {"!Schalten(0,$30,-1,1)", false, 0x0000, 0x0000, "ERROR TVex02.TextCommand: PortNr. overflow."},
      {"!Fahrstufe(0,$30,1,1)", false, 0x0000, 0x0000, "ERROR TVex02.TextCommand: Unknown Command."},
  };
  // An active card whose interface is off: the image rules apply, nothing reaches a wire.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.polling ? " polling" : " not polling"));
    ErrorLog errors;
    TVex02 card(nullptr, 0x30);
    card.SetActive(true);
    card.SetPolling(c.polling);
    EventCounter changes;
    card.OnChange = changes.Bind();
    card.Ports = c.before;
    // Starting from "junk" shows that TextCommand empties the answer.
    std::string answer = "junk";
    card.TextCommand(c.command, answer);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(card.Ports, c.after);
    EXPECT_EQ(changes.count, 0);  // the reply announces the change
    // A non-empty expected text means exactly one report with that text.
    if (*c.error) {
      ASSERT_EQ(errors.Texts().size(), 1u);
      EXPECT_EQ(errors.Texts()[0], c.error);
    } else {
      EXPECT_TRUE(errors.Texts().empty());
    }
  }
}

// No SetActive call, so the card stays inactive: set commands leave Ports at 0, but ?Port still
// reads the image, giving bit 15 of 0x8000 as "1" and bit 14 as "0".
TEST(Vex02, InactiveCardIgnoresTheControlPath) {
  TVex02 card(nullptr, 0x30);
  card.SetPolling(false);
  std::string answer;
  card.TextCommand("!Schalten(0,$30,4,1)", answer);
  card.TextCommand("!SchaltenMsk(0,$30,0,255,255)", answer);
  EXPECT_EQ(card.Ports, 0);
  card.Ports = 0x8000;
  card.TextCommand("?Port(0,$30,15)", answer);
  EXPECT_EQ(answer, "1");
  card.TextCommand("?Port(0,$30,14)", answer);
  EXPECT_EQ(answer, "0");
}

// A reply, Ports before it, the Ports expected after it, and whether OnChange should fire once.
struct Vex02ReplyCase {
  const char* reply;
  std::uint16_t before;
  std::uint16_t after;
  bool fires;
};

TEST(Vex02, ReplyTable) {
  const std::string restore = Hex4(kVex02RestoreConfirmation);
  const std::string save = Hex4(kVex02SaveConfirmation);
  // For example, "30140001" takes 0x0000 to 0x0010 and "301F0000" takes 0xFFFF to 0x7FFF. Some
  // replies replace the whole word, such as "3020BEEF" giving 0xBEEF. The last five replies change
  // nothing and fire nothing.
  const Vex02ReplyCase cases[] = {
      {"30140001", 0x0000, 0x0010, true},
      {"301F0000", 0xFFFF, 0x7FFF, true},
      {"30200000", 0x0000, 0x0000, true},
      {"3020BEEF", 0x0000, 0xBEEF, true},
      {"30330001", 0x0000, 0x0008, true},
      {"304F0001", 0x0000, 0x8000, true},
      {"30741234", 0x0000, 0x1234, true},
      {"307F0001", 0xFFFF, 0x0001, true},
      {"30600001", 0x0000, 0x0000, false},
      {"30800001", 0x0000, 0x0000, false},
      {"300A0001", 0x0000, 0x0000, false},
      {"30031234", 0x0000, 0x0000, false},  // code 3 with other data
      {"30041234", 0x0000, 0x0000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    TVex02 card(nullptr, 0x30);
    EventCounter changes;
    card.OnChange = changes.Bind();
    card.Ports = c.before;
    card.HandleReply("?30200000", Reply(c.reply));
    EXPECT_EQ(card.Ports, c.after);
    EXPECT_EQ(changes.count, c.fires ? 1 : 0);
  }
  // A confirmation under its own code fires OnChange once and leaves Ports and Invertiert at their
  // defaults.
  for (const std::string& ack : {"3003" + restore, "3004" + save}) {
    SCOPED_TRACE(ack);
    TVex02 card(nullptr, 0x30);
    EventCounter changes;
    card.OnChange = changes.Bind();
    card.HandleReply("!30040000", Reply(ack));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(card.Ports, 0);
    EXPECT_EQ(card.Invertiert, 0xFFFF);
  }
  {
    TVex02 card(nullptr, 0x30);
    EventCounter changes;
    card.OnChange = changes.Bind();
    // The two confirmation values swapped between codes are not taken as confirmations.
    card.HandleReply("!30040000", Reply("3004" + restore));  // restore value under the save code
    card.HandleReply("!30040000", Reply("3003" + save));
    EXPECT_EQ(changes.count, 0);
  }
}

// Both values must differ and stay within 0xFFFF, because Hex4 writes each one as four hex digits
// into the replies above.
TEST(Vex02, ConfirmationValuesAreDistinctFourDigitValues) {
  EXPECT_NE(kVex02SaveConfirmation, kVex02RestoreConfirmation);
  for (int v : {kVex02SaveConfirmation, kVex02RestoreConfirmation}) {
    EXPECT_GT(v, 0);
    EXPECT_LE(v, 0xFFFF);
  }
}

TEST(Vex02, TimingReplySetsTheFirstValueOfItsOutput) {
  ErrorLog errors;
  TVex02 card(nullptr, 0x30);
  EventCounter changes;
  card.OnChange = changes.Bind();
  // The data 0x0014 is 20, stored as the first timing value of output 5.
  card.HandleReply("", Reply("30550014"));
  EXPECT_EQ(card.TVTrigger1[5], 20);
  EXPECT_EQ(changes.count, 1);
  // The rejected value keeps the old one, fires no OnChange, and reports one error that starts
  // with the HandleReply prefix.
  card.HandleReply("", Reply("30550100"));  // 256 does not fit two digits
  EXPECT_EQ(card.TVTrigger1[5], 20);
  EXPECT_EQ(changes.count, 1);
  ASSERT_EQ(errors.Texts().size(), 1u);
  EXPECT_EQ(errors.Texts()[0].rfind("ERROR TVex02.HandleReply: ", 0), 0u);
}

// Builds a dump reply: the "#30030000" head, each item after a space, then CRLF.
std::string DumpReply(const std::vector<std::string>& items) {
  std::string text = "#30030000";
  for (const auto& item : items) text += " " + item;
  return text + "\r\n";
}

TEST(Vex02, SettingsDump) {
  // Order: Ports, an item no field here checks, Invertiert, Typ1, Typ2, another unchecked item,
  // then 16 TVTrigger1 and 16 TVTrigger2 values, 38 in all.
  std::vector<std::string> items = {"1234", "FF", "00F0", "0F0F", "A5A5", "77"};
  for (int i = 0; i < 16; ++i) items.push_back(Hex2(i + 1));
  for (int i = 0; i < 16; ++i) items.push_back(Hex2(0x20 + i));
  items.push_back("FFFFFF");  // after item 38: skipped
  TVex02 card(nullptr, 0x30);
  EventCounter changes;
  card.OnChange = changes.Bind();
  card.HandleReply("?30030000", DumpReply(items));
  EXPECT_EQ(card.Ports, 0x1234);
  EXPECT_EQ(card.Invertiert, 0x00F0);
  EXPECT_EQ(card.Typ1, 0x0F0F);
  EXPECT_EQ(card.Typ2, 0xA5A5);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(card.GetTVTrigger1(i), i + 1);
    EXPECT_EQ(card.GetTVTrigger2(i), 0x20 + i);
  }
  // The whole dump raises OnChange only once.
  EXPECT_EQ(changes.count, 1);
}

TEST(Vex02, DumpItemBeforeTheLineEndIsTaken) {
  // The line end follows the last item: the last timing value, or a word of a short dump.
  std::vector<std::string> full = {"0000", "00", "FFFF", "0000", "0000", "00"};
  // The 38th item, 0x42, is the last TVTrigger2 value, so here it sits right before "\r\n".
  for (int i = 0; i < 32; ++i) full.push_back(Hex2(i == 31 ? 0x42 : 1));
  for (const auto& items : {full, std::vector<std::string>{"0000", "00", "00F0"}}) {
    TVex02 card(nullptr, 0x30);
    card.HandleReply("?30030000", DumpReply(items));
    if (items.size() > 3)
      EXPECT_EQ(card.GetTVTrigger2(15), 0x42);
    else
      EXPECT_EQ(card.Invertiert, 0x00F0);
  }
}

// "ZZ" stands where Invertiert goes, so Invertiert keeps its default 0xFFFF while Typ1 still takes
// 2. Typ2 and TVTrigger1[0] are not in the dump and keep their defaults 0 and 3.
TEST(Vex02, DumpWithABadItemKeepsThatFieldAndTakesTheOthers) {
  TVex02 card(nullptr, 0x30);
  EventCounter changes;
  card.OnChange = changes.Bind();
  card.HandleReply("?30030000", DumpReply({"0001", "00", "ZZ", "0002"}));
  EXPECT_EQ(card.Ports, 1);
  EXPECT_EQ(card.Invertiert, 0xFFFF);
  EXPECT_EQ(card.Typ1, 2);
  EXPECT_EQ(card.Typ2, 0);
  EXPECT_EQ(card.TVTrigger1[0], 3);
  EXPECT_EQ(changes.count, 1);
}

TEST(Vex02, DumpItemThatDoesNotFitStopsWithoutOnChange) {
  // First dump: "10000" is five digits in the Typ1 slot. Second dump: "100" is 256 in the second
  // TVTrigger1 slot. In each, reading stops at the bad item, with one error and no OnChange.
  for (const auto& items : std::vector<std::vector<std::string>>{
           {"0001", "00", "0002", "10000", "0003"},
           {"0001", "00", "0002", "0003", "0004", "00", "05", "100", "07"}}) {
    ErrorLog errors;
    TVex02 card(nullptr, 0x30);
    EventCounter changes;
    card.OnChange = changes.Bind();
    card.HandleReply("?30030000", DumpReply(items));
    EXPECT_EQ(card.Ports, 1);
    EXPECT_EQ(card.Invertiert, 2);  // fields before the bad item keep their new values
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(errors.Texts().size(), 1u);
    if (items.size() > 5) {
      // TVTrigger1[0] took 5 before the stop; TVTrigger1[1] keeps its default 3.
      EXPECT_EQ(card.TVTrigger1[0], 5);
      EXPECT_EQ(card.TVTrigger1[1], 3);
    } else {
      EXPECT_EQ(card.Typ1, 0);
    }
  }
}

// The card is never made active, yet setters store. Timing values 0 to 255 are taken. 256 and -1
// are each refused with one report and keep the prior value. Indices outside 0 to 15 throw rather
// than report.
TEST(Vex02, SettersStoreWhileInactiveAndRangeChecks) {
  ErrorLog errors;
  TVex02 card(nullptr, 0x30);
  card.SetTyp1(0x1234);
  EXPECT_EQ(card.Typ1, 0x1234);
  card.SetTVTrigger1(2, 255);
  card.SetTVTrigger2(2, 0);
  EXPECT_EQ(card.GetTVTrigger1(2), 255);
  EXPECT_EQ(card.GetTVTrigger2(2), 0);
  card.SetTVTrigger1(2, 256);
  card.SetTVTrigger2(2, -1);
  EXPECT_EQ(card.GetTVTrigger1(2), 255);
  EXPECT_EQ(card.GetTVTrigger2(2), 0);
  EXPECT_EQ(errors.Texts().size(), 2u);
  EXPECT_THROW(card.SetTVTrigger1(16, 1), std::out_of_range);
  EXPECT_THROW(card.GetTVTrigger2(-1), std::out_of_range);
}

TEST(Vex02, DefaultsTextsAndHelpLines) {
  TVex02 card(nullptr, 0x30);
  EXPECT_EQ(card.Invertiert, 0xFFFF);
  EXPECT_EQ(card.TVTrigger1[15], 3);
  EXPECT_EQ(card.TVTrigger2[0], 8);
  EXPECT_EQ(card.Description, "16 Bit Weichen- und Signalkarte, Typ2");
  // One poll command, "?30200000", which starts disabled.
  ASSERT_EQ(card.PollCommands.size(), 1u);
  EXPECT_EQ(card.PollCommands[0]->Text, "?30200000");
  EXPECT_FALSE(card.PollCommands[0]->PollEnabled);
  EXPECT_EQ(card.GetCommandList(),
            "!FreeCmd(Ifc,\"ModulCmd\")\r\n!Schalten(Ifc,Ma,PortNr,Value)\r\n!CSchalten(Ifc,Ma,PortNr,Value)\r\n"
            "!Toggeln(Ifc,Ma,PortNr)\r\n!CToggeln(Ifc,Ma,PortNr)\r\n!Triggern(Ifc,Ma,PortNr)\r\n"
            "!SchaltenMsk(Ifc,Ma,Offset,Maske,Wert)\r\n!CSchaltenMsk(Ifc,Ma,Offset,Maske,Wert)\r\n"
            "!Blinken(Ifc,Ma,PortNr,Value)\r\n!CBlinken(Ifc,Ma,PortNr,Value)\r\n?Port(Ifc,Ma,PortNr)");
  // Moduladresse is the address 0x30 in decimal, 48. Lines are joined by CRLF with none after the
  // last, and timing values are joined by ';'.
  EXPECT_EQ(card.GetInfo(),
            "ClassName=TVex02\r\nVersion=\r\nModuladresse=48\r\nCaption=\r\nHinweis=\r\nPorts=0\r\n"
            "Invertiert=65535\r\nTyp1=0\r\nTyp2=0\r\nTVTrigger1=3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3\r\n"
            "TVTrigger2=8;8;8;8;8;8;8;8;8;8;8;8;8;8;8;8");
}

}  // namespace
}  // namespace travon
