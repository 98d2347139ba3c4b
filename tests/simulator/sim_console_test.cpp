// The simulator's typed commands and its report of what the programs changed on the cards.

#include <gtest/gtest.h>

#include "simulator/model_cards.h"
#include "simulator/sim_console.h"

namespace travon::sim {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Every light barrier starts clear, since the card reports 0xFF for all of them; cards sit at
  // $20, a throttle card, and at $30, which the gbm and ls commands must refuse.
  ConsoleTest() {
    dun->SetLightBarriers(0xFF);
    console.AddCard(0x20, "TDun01", dun);
    console.AddCard(0x30, "TVex02", vex02);
  }
  // Only the returned text matters here; quit is checked separately at the end of the test.
  std::string Run(const std::string& line) {
    bool quit = false;
    return console.Execute(line, quit);
  }

  std::shared_ptr<SimulatedDun01> dun = std::make_shared<SimulatedDun01>();
  std::shared_ptr<SimulatedVex02> vex02 = std::make_shared<SimulatedVex02>();
  SimConsole console;
};

TEST_F(ConsoleTest, DetectorAndLightBarrierCommandsChangeTheThrottleCard) {
  struct Case {
    const char* line;
    const char* output;
    int detectors;
    int barriers;  // as the card reports them: a clear bit is an interrupted barrier
  };
  // The rows run in order on the same cards, so each row's expected bits build on the rows before
  // it. Example: "ls 3 on" clears bit 2 of 0xFF, giving 0xFB, and "ls 8" clears bit 7, giving
  // 0x7F. The error rows must leave 0x08 and 0x7F as they were.
  const Case cases[] = {
      {"gbm 2", "TDun01 $20: detector 2 occupied\n", 0x02, 0xFF},
      {"GBM $20 2", "TDun01 $20: detector 2 free\n", 0x00, 0xFF},  // toggles back; any case
      {"gbm 0x20 4 on", "TDun01 $20: detector 4 occupied\n", 0x08, 0xFF},
      {"gbm 32 4 on", "TDun01 $20: detector 4 occupied\n", 0x08, 0xFF},
      {"ls 3 on", "TDun01 $20: light barrier 3 interrupted\n", 0x08, 0xFB},
      {"ls 3", "TDun01 $20: light barrier 3 clear\n", 0x08, 0xFF},
      {"ls 8", "TDun01 $20: light barrier 8 interrupted\n", 0x08, 0x7F},
      {"gbm 5", "detector must be 1 to 4\n", 0x08, 0x7F},
      {"ls 0 on", "light barrier must be 1 to 8\n", 0x08, 0x7F},
      {"gbm $21 1", "no throttle card at $21\n", 0x08, 0x7F},
      {"gbm $30 1", "no throttle card at $30\n", 0x08, 0x7F},
      {"gbm zz 1", "not an address: zz\n", 0x08, 0x7F},
      {"gbm", "usage: gbm [ADDRESS] N [on|off]\n", 0x08, 0x7F},
      {"jump 1", "unknown command: jump (type help)\n", 0x08, 0x7F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), c.output) << c.line;
    EXPECT_EQ(dun->Detectors(), c.detectors) << c.line;
    EXPECT_EQ(dun->LightBarriers(), c.barriers) << c.line;
  }
  // A blank line produces no output at all.
  EXPECT_EQ(Run("   "), "");
  EXPECT_NE(Run("help").find("gbm [ADDRESS] N [on|off]"), std::string::npos);
  bool quit = false;
  console.Execute("quit", quit);
  EXPECT_TRUE(quit);
}

// With one throttle card the address may be left out; with two, a command without an address is
// refused and changes neither card.
TEST_F(ConsoleTest, TwoThrottleCardsNeedTheAddress) {
  auto second = std::make_shared<SimulatedDun01>();
  console.AddCard(0x21, "TDun01", second);
  EXPECT_EQ(Run("gbm 1"), "several throttle cards: name the address\n");
  EXPECT_EQ(Run("gbm $21 1"), "TDun01 $21: detector 1 occupied\n");
  EXPECT_EQ(second->Detectors(), 1);
  EXPECT_EQ(dun->Detectors(), 0);
}

// Changes gives what the requests did since the last call. The TVex02 requests come first here,
// yet their lines are listed after those of the $20 card.
TEST_F(ConsoleTest, ChangesReportWhatTheRequestsDidOnceEach) {
  EXPECT_EQ(console.Changes(), "");
  vex02->Respond("!30130001");  // output 3 on
  vex02->Respond("!30350000");  // pulse on output 5
  dun->Respond("!202001CE");    // throttle 1 forward 14
  dun->Respond("!20520203");    // light barrier 2 stops in FSTOP mode
  EXPECT_EQ(console.Changes(),
            "TDun01 $20: throttle 1 forward 14\n"
            "TDun01 $20: light barrier 2 stop mode FSTOP\n"
            "TVex02 $30: output 3 on\n"
            "TVex02 $30: output 5 pulsed\n");
  // Each change is reported only once, so asking again right away gives nothing.
  EXPECT_EQ(console.Changes(), "");
  dun->Respond("!2020014E");
  dun->Respond("!2020020E");
  EXPECT_EQ(console.Changes(),
            "TDun01 $20: throttle 1 backward 14\n"
            "TDun01 $20: throttle 2 stop (14)\n");
}

// The text is TYPE:ADDRESS. The T prefix is optional, case is ignored and VEX2 is accepted; the
// address may be decimal, 0x or $. 256, an empty or non-numeric address, no colon, or an unknown
// type are refused.
TEST(CardSpecTest, TypeAndAddressFromTheCommandLine) {
  struct Case {
    const char* text;
    const char* class_name;  // empty: refused
    int address;
  };
  const Case cases[] = {
      {"Dun01:0x20", "TDun01", 0x20}, {"tvex02:$30", "TVex02", 0x30}, {"VEX2:48", "TVex02", 48},
      {"vex01:1", "TVex01", 1},       {"IFCPorts:0", "TIFCPorts", 0}, {"Dun01:256", "", 0},
      {"Dun01:", "", 0},              {"Dun01", "", 0},               {"Foo:1", "", 0},
      {"Dun01:x1", "", 0},
  };
  for (const Case& c : cases) {
    const auto named = ParseCardSpec(c.text);
    if (*c.class_name == '\0') {
      EXPECT_FALSE(named) << c.text;
      continue;
    }
    ASSERT_TRUE(named) << c.text;
    EXPECT_EQ(named->ClassName, c.class_name) << c.text;
    EXPECT_EQ(named->Address, c.address) << c.text;
  }
  // A class name without a simulated card, such as TRS485Dummy, yields nothing.
  EXPECT_TRUE(MakeSimulatedCard("TDun01"));
  EXPECT_FALSE(MakeSimulatedCard("TRS485Dummy"));
}

}  // namespace
}  // namespace travon::sim
