/*
 * Checks TRS485IFC, the interface that owns cards keyed by their module address and routes text
 * commands to them. A command passes only if its interface number matches, unless the interface
 * number is -1, and only if it names an address of a held card; otherwise the interface answers
 * with a German error text and writes no report. Adding, removing or readdressing a card keeps the
 * bus master's poll list and the interface's address lookup in step.
 */
#include "bus/rs485_ifc.h"

#include <gtest/gtest.h>

#include "bus/dun01.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_dummy.h"
#include "bus/vex01.h"
#include "bus/vex02.h"
#include "tests/bus/card_test_util.h"

namespace travon {
namespace {

using test::ErrorLog;

// AddModule takes the card by reference and moves it out only on success, returning the new index.
// The raw pointer stays valid because the interface now owns the card.
template <typename Card>
TBaseModul* Add(TRS485IFC& ifc, int address) {
  std::unique_ptr<TBaseModul> card = std::make_unique<Card>(ifc.BusMaster.get(), address);
  TBaseModul* raw = card.get();
  EXPECT_GE(ifc.AddModule(card), 0);
  EXPECT_FALSE(card);
  return raw;
}

// The bus master is created with the interface and points back at it through Modules.
TEST(RS485IFC, InitialValues) {
  TRS485IFC ifc;
  EXPECT_EQ(ifc.Caption, "Virtuelles Interface, Class Busmaster= TSer485BusMaster");
  EXPECT_EQ(ifc.Adresse, 0);
  EXPECT_EQ(ifc.GetIFCNr(), 0);
  EXPECT_FALSE(ifc.GetActive());
  EXPECT_EQ(ifc.BusMaster->Modules, &ifc);
  EXPECT_EQ(ifc.GetCommandList(), "");
}

struct RouteCase {
  int ifc_nr;
  const char* command;
  const char* answer;
};

// Only the card at 0x21 has bit 3 set, so "1" shows the command reached that card and "0" shows it
// reached the card at 0. An empty address field is skipped, so 3 is read as the address.
TEST(RS485IFC, Routing) {
  const RouteCase cases[] = {
      {0, "!Schalten(1,$21,3,1)", "ERROR, Nr. BusIFC passt nicht!"},
      {0, "!Schalten(x,$21,3,1)", "ERROR, Nr. BusIFC passt nicht!"},
      {0, "?Port(0,$22,3)", "ERROR, Modul Adr= $22 nicht vorhanden!"},
      {0, "?Port(0,34,3)", "ERROR, Modul Adr= 34 nicht vorhanden!"},
      {0, "?Port(0,$21,3)", "1"},
      {0, "?Port(0,33,3)", "1"},
      {0, "?Port [0 $21 2]", "0"},
      {-1, "?Port(7,$21,3)", "1"},
      {-1, "?Port(x,$21,3)", "1"},
      {3, "?Port(3,$21,3)", "1"},
      // a typo in the address never reaches the card at address 0
      {0, "?Port(0,x21,3)", "1"},  // "x" is a hexadecimal prefix
      {0, "?Port(0,$2G,3)", "ERROR, Modul Adr= $2G nicht vorhanden!"},
      {0, "?Port(0,21a,3)", "ERROR, Modul Adr= 21a nicht vorhanden!"},
      {0, "?Port(0,,3)", "ERROR, Modul Adr= 3 nicht vorhanden!"},
      {0, "?Port(0,289,3)", "ERROR, Modul Adr= 289 nicht vorhanden!"},
      {0, "?Port(0,-1,3)", "ERROR, Modul Adr= -1 nicht vorhanden!"},
      {0, "?Port(0,$00,0)", "0"},
      {0, "!FreeCmd(0,\"?21200000\")", "0"},  // interface off
  };
  TRS485IFC ifc;
  Add<TIFCPorts>(ifc, 0x21)->SetActive(true);
  Add<TIFCPorts>(ifc, 0x00);
  static_cast<TIFCPorts*>(ifc.Items(0))->Ports = 0x08;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ErrorLog errors;
    ifc.SetIFCNr(c.ifc_nr);
    std::string answer = "junk";
    ifc.TextCommand(c.command, answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(errors.Texts().empty());
  }
}

// A failure inside the card empties the answer and keeps the card's own report, unlike the
// interface's refusals, which come back as the answer text.
TEST(RS485IFC, CardErrorAnswersEmptyWithTheCardsReport) {
  ErrorLog errors;
  TRS485IFC ifc;
  Add<TIFCPorts>(ifc, 0x21);
  std::string answer = "junk";
  ifc.TextCommand("!Schalten(0,$21,8,1)", answer);
  EXPECT_EQ(answer, "");
  ASSERT_EQ(errors.Texts().size(), 1u);
  EXPECT_EQ(errors.Texts()[0], "ERROR TIFCPorts.TextCommand: PortNr. overflow.");
}

// FindModule gives the index or -1, also for an address beyond any card's range, such as 300. A
// second card at an address already held is refused even when it is of another type. Removal
// shifts the later cards down, so the card at 0x10 moves to index 0.
TEST(RS485IFC, AddFindRemove) {
  TRS485IFC ifc;
  TBaseModul* first = Add<TVex01>(ifc, 0x21);
  TBaseModul* second = Add<TDun01>(ifc, 0x10);
  EXPECT_EQ(ifc.Count(), 2);
  EXPECT_EQ(ifc.FindModule(0x21), 0);
  EXPECT_EQ(ifc.FindModule(16), 1);
  EXPECT_EQ(ifc.FindModule(0x22), -1);
  EXPECT_EQ(ifc.FindModule(300), -1);
  EXPECT_EQ(ifc.BusMaster->GetPollList().size(), 2u);

  std::unique_ptr<TBaseModul> twin = std::make_unique<TVex02>(ifc.BusMaster.get(), 0x21);
  EXPECT_EQ(ifc.AddModule(twin), -1);
  ASSERT_TRUE(twin);  // refused: stays with the caller
  EXPECT_EQ(ifc.Count(), 2);

  ifc.RemoveModule(first);
  EXPECT_EQ(ifc.Count(), 1);
  EXPECT_EQ(ifc.Items(0), second);
  EXPECT_EQ(ifc.FindModule(0x10), 0);
  EXPECT_EQ(ifc.BusMaster->GetPollList().size(), 1u);
}

// Readdressing needs no re-adding: the lookup finds the card under 54, and its poll text now
// carries 36, which is 54 in hex.
TEST(RS485IFC, SetAddressIsFoundUnderTheNewAddress) {
  TRS485IFC ifc;
  TBaseModul* card = Add<TIFCPorts>(ifc, 0x21);
  card->SetAddress(54);
  EXPECT_EQ(ifc.FindModule(54), 0);
  EXPECT_EQ(ifc.FindModule(0x21), -1);
  EXPECT_EQ(ifc.BusMaster->GetPollList()[0]->Text, "?36200000");
}

// Lines already listed are left out, so the second TIFCPorts and TVex01's FreeCmd line add
// nothing, and TRS485Dummy adds no line. Here every line ends with CRLF.
TEST(RS485IFC, HelpLinesOfEveryCardOnce) {
  TRS485IFC ifc;
  Add<TIFCPorts>(ifc, 1);
  Add<TIFCPorts>(ifc, 2);
  Add<TVex01>(ifc, 3);
  Add<TRS485Dummy>(ifc, 4);
  EXPECT_EQ(ifc.GetCommandList(),
            "!FreeCmd(Ifc,\"ModulCmd\")\r\n!Schalten(Ifc,Ma,PortNr,Value)\r\n!Toggeln(Ifc,Ma,PortNr)\r\n"
            "?Port(Ifc,Ma,PortNr)\r\n!Schalten(Ifc,Ma,PortIdx,Value)\r\n!Toggeln(Ifc,Ma,PortIdx)\r\n"
            "!Triggern(Ifc,Ma,PortIdx)\r\n?Port(Ifc,Ma,PortIdx)\r\n");
}

}  // namespace
}  // namespace travon
