// A timetable driving a throttle card through a real interface on the card simulator: what the
// script does reaches the wire as exactly the card's frames, and what the simulated card
// reports comes back into the script.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bus/bus_master.h"
#include "bus/moduls_list.h"
#include "bus/rs485_ifc.h"
#include "control/script/timetable_script.h"
#include "core/main_thread.h"
#include "dispatcher/dispatcher.h"
#include "tests/bus/bus_test_helpers.h"
#include "tests/support/card_simulator.h"
#include "tests/support/simulated_cards.h"

namespace travon {
namespace {

using test::WaitFor;

constexpr const char* kPoll = "?21120000";
constexpr const char* kMarker = "?FE010000";

class TimetableOnSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMainThread();
    sim.SetCard(0x21, model);
    sim.SetReply(kMarker, "#FE010000");
    ifc = dispatcher.ModulsList->AddInterface("TRS485IFC")->Interface;
    ifc->SetCom(sim.PortName());
    ifc->BusMaster->Timeout = 2000;  // a loaded machine may answer late; a reply ends the wait at once
    ASSERT_NE(dispatcher.ModulsList->AddModule("TDUN01", ifc, 0x21), nullptr);
    ifc->SetActive(true);
    ASSERT_TRUE(ifc->GetActive());
    ifc->Items(0)->SetActive(true);  // start-up queries go out
    ASSERT_NO_FATAL_FAILURE(WireSettled());
    sim.ClearFrames();
    script.BuildExternalMap();
  }
  void TearDown() override {
    ifc->SetActive(false);
    for (const auto& message : errors.Texts()) ADD_FAILURE() << "unexpected report: " << message;
  }

  // Waits until everything queued so far has passed the wire.
  void WireSettled() {
    const auto markers = [&] {
      const auto texts = sim.FrameTexts();
      return std::count(texts.begin(), texts.end(), kMarker);
    };
    const auto before = markers();
    ASSERT_TRUE(ifc->AddCommand(kMarker));
    ASSERT_TRUE(WaitFor([&] { return markers() > before; }));
  }
  // The frames since the last clear without the card's poll requests and the marker.
  // Call it through ASSERT_NO_FATAL_FAILURE: a wire that does not settle ends the test.
  std::vector<std::string> ScriptFrames() {
    WireSettled();
    std::vector<std::string> frames;
    for (const std::string& text : sim.FrameTexts())
      if (text != kPoll && text != kMarker) frames.push_back(text);
    return frames;
  }
  // Ticks the script, letting replies in between, until it rests on the line or the bound passes.
  bool TickUntil(int line) {
    for (int tick = 0; tick < 400; ++tick) {
      script.Step();
      if (script.PC() == line) return true;
      ProcessMessagesFor(std::chrono::milliseconds(5));
    }
    return false;
  }

  test::ErrorLog errors;
  test::CardSimulator sim;
  std::shared_ptr<test::SimulatedDun01> model = std::make_shared<test::SimulatedDun01>();
  TBDispatcher dispatcher;
  TRS485IFC* ifc = nullptr;
  TimetableScript script{&dispatcher};
};

TEST_F(TimetableOnSimulator, ThrottleRunsUntilTheDetectorReportsAndStops) {
  script.SetScript({":START !FAHRSTUFE(0,$21,2,VR)", ":W1 LET G = ?GBM(0,$21,2)", "IF G = 0 THEN", "GOTO W1",
                    "!FAHRSTUFE(0,$21,2,0)", "END"});
  for (int tick = 0; tick < 10; ++tick) script.Step();
  EXPECT_EQ(*script.LocalVars().Find("G"), "0");
  std::vector<std::string> frames;
  ASSERT_NO_FATAL_FAILURE(frames = ScriptFrames());
  EXPECT_EQ(frames, std::vector<std::string>{"!212002D2"});  // forward, speed 18
  EXPECT_EQ(model->ThrottleByte(2), 0xD2);

  model->SetDetectors(0x02);  // the train reaches detector 2
  ASSERT_TRUE(TickUntil(5));
  EXPECT_EQ(*script.LocalVars().Find("G"), "1");
  ASSERT_NO_FATAL_FAILURE(frames = ScriptFrames());
  EXPECT_EQ(frames, (std::vector<std::string>{"!212002D2", "!212002C0"}));  // then speed 0
  EXPECT_EQ(model->ThrottleByte(2), 0xC0);
}

TEST_F(TimetableOnSimulator, ALineForAMissingCardOrInterfaceSendsNothingAndGoesOn) {
  script.SetScript({"!FAHRSTUFE(0,$30,1,5)", "!FAHRSTUFE(3,$21,1,5)", "!FAHRSTUFE(0,$21,1,-5)", "END"});
  test::ErrorLog card_errors;
  for (int tick = 0; tick < 4; ++tick) script.Step();
  EXPECT_EQ(script.PC(), 3);
  std::vector<std::string> frames;
  ASSERT_NO_FATAL_FAILURE(frames = ScriptFrames());
  EXPECT_EQ(frames, std::vector<std::string>{"!21200145"});  // backward, speed 5
  EXPECT_TRUE(card_errors.entries.empty());
}

}  // namespace
}  // namespace travon
