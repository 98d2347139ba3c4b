/*
 * Tests the shared card behaviour on the placeholder and port cards, each built with nullptr. The
 * tests cover identification replies, change events, the polling switch, address changes and their
 * range checks, the free command and the info texts. ErrorLog collects reported errors, and
 * EventCounter counts OnChange calls.
 */
#include "bus/base_modul.h"

#include <gtest/gtest.h>

#include "bus/bus_master.h"
#include "bus/dun01.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_dummy.h"
#include "tests/bus/card_test_util.h"

namespace travon {
namespace {

using test::ErrorLog;
using test::EventCounter;

TEST(BaseModul, IdentificationReplySetsVersionAndFiresOnce) {
  TRS485Dummy card(nullptr, 0x21);
  EventCounter changes;
  card.OnChange = changes.Bind();
  std::string seen_request, seen_reply;
  std::string version_at_reply = "unset";
  card.OnReply = [&](const std::string& request, const std::string& reply) {
    seen_request = request;
    seen_reply = reply;
    version_at_reply = card.Version;
  };
  // Version takes the text from the bracket onward, trailing CR LF included.
  card.HandleReply("?210100", "#2101[DUN.12]\r\n");
  EXPECT_EQ(card.Version, "[DUN.12]\r\n");
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(seen_request, "?210100");
  EXPECT_EQ(seen_reply, "#2101[DUN.12]\r\n");
  EXPECT_EQ(version_at_reply, "");  // OnReply runs before Version is stored
}

TEST(BaseModul, RepliesThatAreNotIdentificationsChangeNothing) {
  TRS485Dummy card(nullptr, 0x21);
  EventCounter changes;
  card.OnChange = changes.Bind();
  // The replies start with '!' or '?', are empty, carry code 02, or have no bracket.
  for (const char* reply : {"!2101[X.1]\r\n", "?2101[X.1]\r\n", "", "#2102[X.1]\r\n", "#21010000\r\n"})
    card.HandleReply("?210100", reply);
  EXPECT_EQ(card.Version, "");
  EXPECT_EQ(changes.count, 0);
}

TEST(BaseModul, SetActiveAndSetEnabledFireOnlyOnChange) {
  TRS485Dummy card(nullptr, 5);
  EventCounter changes;
  card.OnChange = changes.Bind();
  card.SetEnabled(false);  // inactive card: nothing
  EXPECT_EQ(changes.count, 0);
  // The count rises once for this change and once for the disable below, which changes both flags.
  card.SetActive(true);  // does not look at Enabled
  EXPECT_TRUE(card.Active);
  EXPECT_EQ(changes.count, 1);
  card.SetActive(true);
  EXPECT_EQ(changes.count, 1);
  card.SetEnabled(false);
  EXPECT_FALSE(card.Active);
  EXPECT_FALSE(card.Enabled);
  EXPECT_EQ(changes.count, 2);
}

TEST(BaseModul, SetPollingSwitchesEveryOwnPollRequest) {
  TIFCPorts card(nullptr, 0x21);
  ASSERT_EQ(card.PollCommands.size(), 1u);
  EXPECT_TRUE(card.PollCommands[0]->PollEnabled);
  EXPECT_EQ(card.PollCommands[0]->Owner, &card);
  card.SetPolling(false);
  EXPECT_FALSE(card.Polling);
  EXPECT_FALSE(card.PollCommands[0]->PollEnabled);
  card.SetPolling(true);
  EXPECT_TRUE(card.PollCommands[0]->PollEnabled);
}

TEST(BaseModul, SetAddressMovesThePollRequests) {
  TIFCPorts card(nullptr, 0x21);
  EXPECT_EQ(card.PollCommands[0]->Text, "?21200000");
  // 54 is hex 36, which appears in the poll text and as "$36".
  card.SetAddress(54);
  EXPECT_EQ(card.Address, 54);
  EXPECT_EQ(card.PollCommands[0]->Text, "?36200000");
  EXPECT_EQ(card.AddressText(), "$36");
  card.SetAddress(0);
  EXPECT_EQ(card.AddressText(), "$00");
}

TEST(BaseModul, SetAddressOutsideAByteIsRefused) {
  ErrorLog errors;
  TIFCPorts card(nullptr, 0x21);
  // Each out-of-range address logs one error and leaves the address and the poll text as they
  // were.
  card.SetAddress(256);
  card.SetAddress(-1);
  EXPECT_EQ(card.Address, 0x21);
  EXPECT_EQ(card.PollCommands[0]->Text, "?21200000");
  EXPECT_EQ(errors.Texts().size(), 2u);
}

TEST(BaseModul, ConstructorRefusesAnAddressOutsideAByte) {
  EXPECT_THROW(TRS485Dummy(nullptr, 256), std::out_of_range);
  EXPECT_THROW(TRS485Dummy(nullptr, -1), std::out_of_range);
}

TEST(BusCommand, SetAddressReplacesCharactersTwoAndThree) {
  TBusCommand command(nullptr);
  command.Text = "?21200000";
  command.SetAddress(0xAB);
  EXPECT_EQ(command.Text, "?AB200000");
  // A text too short to hold an address field stays unchanged.
  command.Text = "?2";
  command.SetAddress(0x10);
  EXPECT_EQ(command.Text, "?2");
}

TEST(BaseModul, FreeCmdAnswersOneAndAnyOtherCommandEmpty) {
  TRS485Dummy card(nullptr, 0x21);
  std::string answer = "x";
  card.TextCommand("!FreeCmd(0,\"?210100\")", answer);
  EXPECT_EQ(answer, "1");  // inactive: nothing sent, still "1"
  card.TextCommand("?FREECMD(0,\"?210100\")", answer);
  EXPECT_EQ(answer, "1");
  // Any command other than FreeCmd gives an empty answer.
  card.TextCommand("!Schalten(0,$21,3,1)", answer);
  EXPECT_EQ(answer, "");
}

TEST(RS485Dummy, TextsOfThePlaceholderCard) {
  TRS485Dummy card(nullptr, 0x21);
  card.Caption = "Keller";
  card.Hinweis = "links";
  EXPECT_EQ(card.GetCommandList(), "!FreeCmd(Ifc,\"ModulCmd\")");
  EXPECT_EQ(card.Description, "unbekanntes RS485 Slave Modul");
  EXPECT_TRUE(card.PollCommands.empty());
  // The info gives the module address in decimal: 0x21 is 33.
  EXPECT_EQ(card.GetInfo(),
            "ClassName=TRS485Dummy\r\nVersion=\r\nModuladresse=33\r\nCaption=Keller\r\nHinweis=links");
  EXPECT_EQ(card.ClassName(), "TRS485Dummy");
}

TEST(CardClasses, ClassNamesAsTheModelFileStoresThem) {
  EXPECT_EQ(TIFCPorts(nullptr, 1).ClassName(), "TIFCPorts");
  EXPECT_EQ(TDun01(nullptr, 1).ClassName(), "TDun01");
}

}  // namespace
}  // namespace travon
