// Arguments of text commands that must never reach the wire: numbers too large for their value,
// raw requests with control characters.

#include <gtest/gtest.h>

#include <functional>

#include "bus/dun01.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_dummy.h"
#include "bus/text_command.h"
#include "bus/vex01.h"
#include "bus/vex02.h"
#include "tests/bus/card_test_util.h"
#include "tests/bus/wire_fixture.h"
#include "tests/support/simulated_cards.h"

namespace travon {
namespace {

using test::ErrorLog;

TEST(ReadTextNumber, TellsNumbersTooLargeFromTextsThatAreNoNumber) {
  struct Case {
    const char* token;
    TextNumber kind;
    int value;  // read value (Value) or the untouched -7
  };
  const Case cases[] = {
      {"", TextNumber::Missing, -7},
      {"x", TextNumber::Missing, -7},
      {"12a", TextNumber::Missing, -7},
      {"$", TextNumber::Missing, -7},
      {"-", TextNumber::Missing, -7},
      {"$2G", TextNumber::Missing, -7},
      {"0", TextNumber::Value, 0},
      {"-5", TextNumber::Value, -5},
      {"$FF", TextNumber::Value, 255},
      {"&HFF", TextNumber::Value, 255},
      {"0x10", TextNumber::Value, 16},
      {"x10", TextNumber::Value, 16},
      {"&B101", TextNumber::Value, 5},
      {"2147483647", TextNumber::Value, 2147483647},
      {"-2147483648", TextNumber::Value, -2147483647 - 1},
      {"&B1111111111111111111111111111111", TextNumber::Value, 2147483647},
      {"&B0000000000000000000000000000000000000001", TextNumber::Value, 1},
      {"2147483648", TextNumber::TooLarge, -7},
      {"4294967299", TextNumber::TooLarge, -7},
      {"-99999999999", TextNumber::TooLarge, -7},
      {"$100000000", TextNumber::TooLarge, -7},
      {"$FFFFFFFF", TextNumber::TooLarge, -7},
      {"&H100000000", TextNumber::TooLarge, -7},
      {"0x100000000", TextNumber::TooLarge, -7},
      {"&B10000000000000000000000000000000", TextNumber::TooLarge, -7},
      {"&B100000000000000000000000000000000", TextNumber::TooLarge, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    int value = -7;
    EXPECT_EQ(ReadTextNumber(c.token, value), c.kind);
    EXPECT_EQ(value, c.value);
  }
}

// One interface on the simulator with a card of every class, polling off, so every frame the
// cards receive comes from the command under test. A placeholder card at address 0 catches a
// number that falls back to 0.
class RefusedArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    dummy = wire.Add<TRS485Dummy>(0x00, nullptr, false);
    ports = wire.Add<TIFCPorts>(0x21, std::make_shared<test::SimulatedIfcPorts>(), false);
    vex01 = wire.Add<TVex01>(0x30, std::make_shared<test::SimulatedVex01>(), false);
    vex02 = wire.Add<TVex02>(0x40, std::make_shared<test::SimulatedVex02>(), false);
    dun01 = wire.Add<TDun01>(0x10, std::make_shared<test::SimulatedDun01>(), false);
    ASSERT_TRUE(wire.SwitchOn());
    for (TBaseModul* card : Cards()) card->SetActive(true);
    // A state that a default would change: outputs and throttle 1 running.
    std::string answer;
    for (const char* command : {"!Schalten(0,$21,0,1)", "!Schalten(0,$30,0,1)", "!Schalten(0,$40,0,1)",
                                "!Fahrstufe(0,$10,1,12)", "!SensorSTOP(0,$10,1,2)"})
      wire.ifc.TextCommand(command, answer);
    wire.FramesOf([] {});
    ASSERT_TRUE(test::WaitFor([&] { return ports->GetPort(0) && vex01->GetPort(0) && vex02->GetPort(0); }));
    ASSERT_EQ(dun01->GetSpeed(1), 12);
  }

  std::vector<TBaseModul*> Cards() const { return {ports, vex01, vex02, dun01}; }

  // Runs the command; the answer, the reports and the frames it caused, and whether the state
  // of every card stayed as it was.
  struct Outcome {
    std::string answer;
    std::vector<std::string> reports;
    std::vector<std::string> frames;
    bool state_kept;
  };
  Outcome Run(const std::string& command) {
    std::vector<std::string> before;
    for (TBaseModul* card : Cards()) before.push_back(card->GetInfo());
    ErrorLog errors;
    Outcome outcome;
    outcome.frames = wire.FramesOf([&] { wire.ifc.TextCommand(command, outcome.answer); });
    outcome.reports = errors.Texts();
    std::vector<std::string> after;
    for (TBaseModul* card : Cards()) after.push_back(card->GetInfo());
    outcome.state_kept = before == after;
    return outcome;
  }

  test::WireFixture wire;
  TRS485Dummy* dummy = nullptr;
  TIFCPorts* ports = nullptr;
  TVex01* vex01 = nullptr;
  TVex02* vex02 = nullptr;
  TDun01* dun01 = nullptr;
};

TEST_F(RefusedArguments, NumbersTooLargeForTheirValueAreRefusedByEveryCard) {
  struct Case {
    const char* command;
    const char* report;  // after "ERROR "
  };
  const Case cases[] = {
      // port expansion: PortNr, Value
      {"!Schalten(0,$21,4294967299,1)", "TIFCPorts.TextCommand: PortNr. overflow."},
      {"!Schalten(0,$21,1,4294967297)", "TIFCPorts.TextCommand: Value overflow."},
      {"!Toggeln(0,$21,$100000000)", "TIFCPorts.TextCommand: PortNr. overflow."},
      {"?Port(0,$21,-99999999999)", "TIFCPorts.TextCommand: PortNr. overflow."},
      // Vex01: PortIdx, Value
      {"!Schalten(0,$30,4294967299,1)", "TVex01.TextCommand: PortIdx. overflow."},
      {"!Schalten(0,$30,0,-4294967296)", "TVex01.TextCommand: Value overflow."},
      {"!Toggeln(0,$30,0x100000000)", "TVex01.TextCommand: PortIdx. overflow."},
      {"!Triggern(0,$30,&B100000000000000000000000000000000)", "TVex01.TextCommand: PortIdx. overflow."},
      {"?Port(0,$30,99999999999)", "TVex01.TextCommand: PortIdx. overflow."},
      // Vex02: PortNr, Value, and Offset, Maske, Wert
      {"!Schalten(0,$40,4294967296,1)", "TVex02.TextCommand: PortNr. overflow."},
      {"!Schalten(0,$40,1,4294967297)", "TVex02.TextCommand: Value overflow."},
      {"!CSchalten(0,$40,4294967296,1)", "TVex02.TextCommand: PortNr. overflow."},
      {"!CSchalten(0,$40,1,4294967297)", "TVex02.TextCommand: Value overflow."},
      {"!Toggeln(0,$40,4294967296)", "TVex02.TextCommand: PortNr. overflow."},
      {"!CToggeln(0,$40,4294967296)", "TVex02.TextCommand: PortNr. overflow."},
      {"!Triggern(0,$40,4294967296)", "TVex02.TextCommand: PortNr. overflow."},
      {"!Blinken(0,$40,4294967296,1)", "TVex02.TextCommand: PortNr. overflow."},
      {"!Blinken(0,$40,1,99999999999)", "TVex02.TextCommand: Value overflow."},
      {"!CBlinken(0,$40,4294967296,1)", "TVex02.TextCommand: PortNr. overflow."},
      {"!CBlinken(0,$40,1,99999999999)", "TVex02.TextCommand: Value overflow."},
      {"?Port(0,$40,4294967296)", "TVex02.TextCommand: PortNr. overflow."},
      {"!SchaltenMsk(0,$40,4294967296,1,1)", "TVex02.TextCommand: Parameterfehler!"},
      {"!SchaltenMsk(0,$40,0,4294967551,1)", "TVex02.TextCommand: Parameterfehler!"},
      {"!CSchaltenMsk(0,$40,0,1,4294967296)", "TVex02.TextCommand: Parameterfehler!"},
      // Dun01: FrNr, Fahrstufe, GBMNr, SenNr, EventNr
      {"!Fahrstufe(0,$10,1,4294967297)", "TDun01.TextCommand: Parameters out of Range."},
      {"!Fahrstufe(0,$10,4294967297,5)", "TDun01.TextCommand: Parameters out of Range."},
      {"?Fahrstufe(0,$10,4294967297)", "TDun01.TextCommand: Parameters out of Range."},
      {"?GBM(0,$10,4294967297)", "TDun01.TextCommand: Paramters out of Range."},
      {"?Sensor(0,$10,4294967297)", "TDun01.TextCommand: Parameters out of Range."},
      {"!SensorSTOP(0,$10,1,4294967296)", "TDun01.TextCommand: Parameters out of Range."},
      {"!SensorSTOP(0,$10,4294967297,1)", "TDun01.TextCommand: Parameters out of Range."},
      {"?SensorSTOP(0,$10,4294967297)", "TDun01.TextCommand: Parameters out of Range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome outcome = Run(c.command);
    EXPECT_EQ(outcome.answer, "");
    EXPECT_EQ(outcome.reports, std::vector<std::string>{std::string("ERROR ") + c.report});
    EXPECT_EQ(outcome.frames, std::vector<std::string>{});
    EXPECT_TRUE(outcome.state_kept);
  }
  // An address too large never reaches the card at address 0.
  const Outcome address = Run("?Port(0,99999999999,3)");
  EXPECT_EQ(address.answer, "ERROR, Modul Adr= 99999999999 nicht vorhanden!");
  EXPECT_EQ(address.reports, std::vector<std::string>{});
  // The largest numbers that fit still count as what they are: out of range, or a value.
  EXPECT_EQ(Run("!Schalten(0,$21,2147483647,1)").reports,
            std::vector<std::string>{"ERROR TIFCPorts.TextCommand: PortNr. overflow."});
  EXPECT_EQ(Run("!Schalten(0,$21,1,2147483647)").frames, std::vector<std::string>{"!21110001"});
}

TEST_F(RefusedArguments, FreeCmdWithControlCharactersPutsNothingOnTheWire) {
  const char* refused[] = {
      "!FreeCmd(0,\"?21200000\r!40100001\")",
      "!FreeCmd(0,\"?21200000\n!40100001\")",
      "?FreeCmd(0,\"!40100001\r\n\")",
      "!FreeCmd(0,\"!40\x01" "100001\")",
      "!FreeCmd(0,\"!40100001\x7F\")",
      "!FreeCmd(0,\"\x1B!40100001\")",
  };
  for (const char* command : refused) {
    SCOPED_TRACE(::testing::PrintToString(std::string(command)));
    const Outcome outcome = Run(command);
    EXPECT_EQ(outcome.answer, "ERROR, FreeCmd mit Steuerzeichen nicht erlaubt!");
    EXPECT_EQ(outcome.frames, std::vector<std::string>{});
    EXPECT_TRUE(outcome.state_kept);
  }
  // A line end behind the command is no part of the request.
  const Outcome accepted = Run("!FreeCmd(0,\"?21200000\")\r\n");
  EXPECT_EQ(accepted.answer, "1");
  EXPECT_EQ(accepted.frames, std::vector<std::string>{"?21200000"});

  // Handed to a card directly: refused with the base's report, nothing queued.
  ErrorLog errors;
  std::string answer = "x";
  const auto frames = wire.FramesOf([&] { dummy->TextCommand("!FreeCmd(0,\"?21200000\r!40100001\")", answer); });
  EXPECT_EQ(answer, "");
  EXPECT_EQ(frames, std::vector<std::string>{});
  EXPECT_EQ(errors.Texts(),
            std::vector<std::string>{"ERROR TBaseModul.TextCommand: FreeCmd mit Steuerzeichen nicht erlaubt!"});
}

TEST_F(RefusedArguments, FreeCmdWithControlCharactersIsRefusedOnceByEveryCardClass) {
  // The card's own commands never see the refused raw request: one refusal, no second report.
  TBaseModul* cards[] = {dummy, ports, vex01, vex02, dun01};
  for (TBaseModul* card : cards) {
    SCOPED_TRACE(card->ClassName());
    ErrorLog errors;
    std::string answer = "x";
    const auto frames = wire.FramesOf([&] { card->TextCommand("?FreeCmd(0,\"!40100001\r\n\")", answer); });
    EXPECT_EQ(answer, "");
    EXPECT_EQ(frames, std::vector<std::string>{});
    EXPECT_EQ(errors.Texts(),
              std::vector<std::string>{"ERROR TBaseModul.TextCommand: FreeCmd mit Steuerzeichen nicht erlaubt!"});
  }
}

}  // namespace
}  // namespace travon
