/*
 * Checks how the two port cards, TIFCPorts and TVex01, turn bus replies and text commands into
 * their Ports word and OnChange events. Each case builds fresh cards with no bus master, presets
 * Ports or TVTrigger, feeds a reply or command, and compares the stored values, the answer text,
 * the count of events and any error report. Both cards share the reply handling for most replies:
 * TIFCPorts keeps 8 ports, while TVex01 keeps 16 ports and 16 pulse durations.
 */
#include <gtest/gtest.h>

#include "bus/ifc_ports.h"
#include "bus/vex01.h"
#include "tests/bus/card_test_util.h"

namespace travon {
namespace {

using test::ErrorLog;
using test::EventCounter;
using test::Reply;

// One reply fed to both cards. In the table, "1" followed by a hex digit n sets or clears bit n on
// both cards, "20" takes the last four hex digits as the whole word, and "33" and "40" act on
// TVex01 only.
struct PortReplyCase {
  const char* reply;
  std::uint16_t before;
  std::uint16_t ifc_after;  // TIFCPorts
  bool ifc_fires;
  std::uint16_t vex_after;  // TVex01
  bool vex_fires;
};

TEST(PortCards, ReplyTable) {
  const PortReplyCase cases[] = {
      {"21150001", 0x0000, 0x0020, true, 0x0020, true},
      {"21150000", 0xFFFF, 0xFFDF, true, 0xFFDF, true},
      {"21150002", 0xFFFF, 0xFFDF, true, 0xFFDF, true},  // only "01" means on
      {"211F0001", 0x0000, 0x8000, true, 0x8000, true},  // replies reach bits 8..15 too
      {"2120ABCD", 0x0000, 0xABCD, true, 0xABCD, true},
      {"21200000", 0x0000, 0x0000, true, 0x0000, true},  // fires even without a change
      {"21250001", 0x0000, 0x0000, false, 0x0000, false},
      {"21330001", 0x0000, 0x0000, false, 0x0008, true},
      {"21330000", 0x0008, 0x0008, false, 0x0000, true},
      {"21401234", 0x0000, 0x0000, false, 0x1234, true},
      {"21411234", 0x0000, 0x0000, false, 0x0000, false},
      {"99150001", 0x0000, 0x0020, true, 0x0020, true},  // the address field is not compared
      {"2115", 0x0000, 0x0000, false, 0x0000, false},  // short: mask is not 31
      {"2115ZZ01", 0x0000, 0x0000, false, 0x0000, false},
  };
  // Fresh cards and counters per row, so no event or Ports value carries over from one row to the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    TIFCPorts ifc(nullptr, 0x21);
    TVex01 vex(nullptr, 0x21);
    EventCounter ifc_changes, vex_changes;
    ifc.OnChange = ifc_changes.Bind();
    vex.OnChange = vex_changes.Bind();
    ifc.Ports = vex.Ports = c.before;
    // Every row passes the same command text, so the outcome differs by the reply alone.
    ifc.HandleReply("?21200000", Reply(c.reply));
    vex.HandleReply("?21200000", Reply(c.reply));
    EXPECT_EQ(ifc.Ports, c.ifc_after);
    EXPECT_EQ(ifc_changes.count, c.ifc_fires ? 1 : 0);
    EXPECT_EQ(vex.Ports, c.vex_after);
    EXPECT_EQ(vex_changes.count, c.vex_fires ? 1 : 0);
  }
}

// The identification reply is passed as a raw string, not through Reply. Version keeps everything
// after "#2101", including the CRLF, and Ports stays untouched. One event still fires.
TEST(PortCards, IdentificationReplyIsLeftToTheBase) {
  TVex01 vex(nullptr, 0x21);
  EventCounter changes;
  vex.OnChange = changes.Bind();
  vex.HandleReply("?210100", "#2101[VEX01.3]\r\n");
  EXPECT_EQ(vex.Version, "[VEX01.3]\r\n");
  EXPECT_EQ(vex.Ports, 0);
  EXPECT_EQ(changes.count, 1);
}

// A "5" reply stores its four hex digits in element 0 whatever the following digit: 0x0190 gives
// 400, and "2157FFFF" gives 65535 in element 0, not element 7. The array has 16 elements, so index
// 16 throws.
TEST(Vex01, PulseDurationReplySetsElementZeroOnly) {
  TVex01 vex(nullptr, 0x21);
  vex.TVTrigger.fill(7);
  EventCounter changes;
  vex.OnChange = changes.Bind();
  vex.HandleReply("?21500000", Reply("21500190"));
  EXPECT_EQ(vex.TVTrigger[0], 400);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(vex.TVTrigger[static_cast<std::size_t>(i)], 7);
  EXPECT_EQ(changes.count, 1);
  vex.HandleReply("?21500000", Reply("2157FFFF"));
  EXPECT_EQ(vex.GetTVTrigger(0), 65535);
  EXPECT_THROW(vex.GetTVTrigger(16), std::out_of_range);
}

// One text command with the Ports value before and after it.
struct AnswerCase {
  const char* command;
  std::uint16_t ports_before;
  const char* answer;
  std::uint16_t ports_after;
  const char* error;  // empty: no report
};

// `ports` refers to the card's own Ports field, so each row starts from its own value. The answer
// is preset to "junk" to show that TextCommand always overwrites it, with an empty text when there
// is no answer or an error. A fresh ErrorLog per row keeps one row's reports out of the next.
void RunAnswerCases(TBaseModul& card, std::uint16_t& ports, const std::vector<AnswerCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ErrorLog errors;
    ports = c.ports_before;
    std::string answer = "junk";
    card.TextCommand(c.command, answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(ports, c.ports_after);
    if (*c.error) {
      ASSERT_EQ(errors.Texts().size(), 1u);
      EXPECT_EQ(errors.Texts()[0], c.error);
    } else {
      EXPECT_TRUE(errors.Texts().empty());
    }
  }
}

// TIFCPorts takes port numbers 0 to 7 only; 8 and -1 are reported as overflow. It knows no
// Triggern. FreeCmd answers "1" here and leaves Ports alone.
TEST(IFCPorts, TextCommands) {
  TIFCPorts card(nullptr, 0x21);
  RunAnswerCases(card, card.Ports,
                 {
                     {"?Port(0,$21,7)", 0x0080, "1", 0x0080, ""},
                     {"?Port(0,$21,7)", 0x007F, "0", 0x007F, ""},
                     {"?Port(0,$21,0)", 0x0001, "1", 0x0001, ""},
                     {"?Port(0,$21)", 0x0001, "1", 0x0001, ""},  // missing port number reads as 0
                     {"!Schalten(0,$21,3,1)", 0x0000, "", 0x0008, ""},
                     {"!schalten(0,$21,3,x)", 0x0000, "", 0x0008, ""},  // non-numeric value counts as on
                     {"!Schalten(0,$21,3)", 0x0008, "", 0x0000, ""},    // no value: off
                     {"!Toggeln(0,$21,2)", 0x0004, "", 0x0000, ""},
                     {"!Toggeln(0,$21,2)", 0x0000, "", 0x0004, ""},
                     {"!Schalten(0,$21,8,1)", 0x0000, "", 0x0000, "ERROR TIFCPorts.TextCommand: PortNr. overflow."},
                     {"?Port(0,$21,-1)", 0x0000, "", 0x0000, "ERROR TIFCPorts.TextCommand: PortNr. overflow."},
                     {"!Triggern(0,$21,2)", 0x0000, "", 0x0000, "ERROR TIFCPorts.TextCommand: Unknown Command."},
                     {"!FreeCmd(0,\"?21200000\")", 0x0000, "1", 0x0000, ""},
                 });
}

// TVex01 takes indexes 0 to 15 and names them PortIdx in its reports. Triggern sets the bit and
// leaves it set if it already was. Blinken is unknown to it as well.
TEST(Vex01, TextCommands) {
  TVex01 card(nullptr, 0x21);
  RunAnswerCases(card, card.Ports,
                 {
                     {"?Port(0,$21,15)", 0x8000, "1", 0x8000, ""},
                     {"!Schalten(0,$21,15,1)", 0x0000, "", 0x8000, ""},
                     {"!Toggeln(0,$21,15)", 0x8000, "", 0x0000, ""},
                     {"!Triggern(0,$21,2)", 0x0004, "", 0x0004, ""},
                     {"!Triggern(0,$21,2)", 0x0000, "", 0x0004, ""},
                     {"!Triggern(0,$21,20)", 0x0000, "", 0x0000, "ERROR TVex01.TextCommand: PortIdx. overflow."},
                     {"!Blinken(0,$21,2)", 0x0000, "", 0x0000, "ERROR TVex01.TextCommand: Unknown Command."},
                 });
}

// SetPort fires only when the bit changes, so setting an already set bit 3 fires nothing, while
// TriggerPort fires even so. Out-of-range indexes (16, -1, 8) change nothing and fire nothing. ifc
// is bound to the same counter, so its toggle brings the count to 2. GetPort(32) gives false
// instead of throwing.
TEST(PortCards, SetPortFiresOnlyOnAChangeTriggerAlways) {
  TVex01 vex(nullptr, 0x21);
  EventCounter changes;
  vex.OnChange = changes.Bind();
  vex.Ports = 0x0008;
  vex.SetPort(3, true);
  EXPECT_EQ(changes.count, 0);
  vex.TriggerPort(3);
  EXPECT_EQ(changes.count, 1);
  vex.SetPort(16, true);
  vex.TriggerPort(-1);
  EXPECT_EQ(vex.Ports, 0x0008);
  EXPECT_EQ(changes.count, 1);

  TIFCPorts ifc(nullptr, 0x21);
  ifc.OnChange = changes.Bind();
  ifc.SetPort(8, true);
  EXPECT_EQ(ifc.Ports, 0);
  ifc.TogglePort(7);
  EXPECT_EQ(ifc.Ports, 0x80);
  EXPECT_EQ(changes.count, 2);
  EXPECT_FALSE(ifc.GetPort(32));
}

// A single card's help lines are joined by CRLF with none after the last. GetInfo prints the
// address in decimal (0x21 is 33) and TVTrigger as 16 values separated by semicolons. The first
// poll command carries the address as two hex digits.
TEST(PortCards, HelpLinesAndInfo) {
  TIFCPorts ifc(nullptr, 0x21);
  TVex01 vex(nullptr, 0x21);
  EXPECT_EQ(ifc.GetCommandList(),
            "!FreeCmd(Ifc,\"ModulCmd\")\r\n!Schalten(Ifc,Ma,PortNr,Value)\r\n!Toggeln(Ifc,Ma,PortNr)\r\n"
            "?Port(Ifc,Ma,PortNr)");
  EXPECT_EQ(vex.GetCommandList(),
            "!FreeCmd(Ifc,\"ModulCmd\")\r\n!Schalten(Ifc,Ma,PortIdx,Value)\r\n!Toggeln(Ifc,Ma,PortIdx)\r\n"
            "!Triggern(Ifc,Ma,PortIdx)\r\n?Port(Ifc,Ma,PortIdx)");
  ifc.Ports = 5;
  EXPECT_EQ(ifc.GetInfo(), "ClassName=TIFCPorts\r\nVersion=\r\nModuladresse=33\r\nCaption=\r\nHinweis=\r\nPorts=5");
  vex.TVTrigger[1] = 2;
  EXPECT_EQ(vex.GetInfo(),
            "ClassName=TVex01\r\nVersion=\r\nModuladresse=33\r\nCaption=\r\nHinweis=\r\nPorts=0\r\n"
            "TVTrigger=0;2;0;0;0;0;0;0;0;0;0;0;0;0;0;0");
  EXPECT_EQ(ifc.Description, "8 Bit Port Erweiterung der RS485 Interfacekarte ");
  EXPECT_EQ(vex.Description, "16Port Weichen/Signalkarte am Serial/RS485 Port, Zentavo");
  EXPECT_EQ(ifc.PollCommands[0]->Text, "?21200000");
  EXPECT_EQ(vex.PollCommands[0]->Text, "?21200000");
}

// SetTVTrigger writes its value to all 16 elements whatever the index, overwriting the 9 in
// element 5. Values outside 0..65535 do not fit the four hex digits a reply carries, so they are
// refused with one report each and leave the array unchanged.
TEST(Vex01, SetTVTriggerStoresAllSixteenAndRefusesWhatTheWireCannotCarry) {
  ErrorLog errors;
  TVex01 vex(nullptr, 0x21);
  vex.TVTrigger[5] = 9;
  vex.SetTVTrigger(3, 400);
  for (int v : vex.TVTrigger) EXPECT_EQ(v, 400);
  vex.SetTVTrigger(0, 65536);
  vex.SetTVTrigger(0, -1);
  for (int v : vex.TVTrigger) EXPECT_EQ(v, 400);
  ASSERT_EQ(errors.Texts().size(), 2u);
  EXPECT_EQ(errors.Texts()[0].rfind("ERROR TVex01.SetTVTrigger: ", 0), 0u);
}

}  // namespace
}  // namespace travon
