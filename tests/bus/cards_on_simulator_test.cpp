// One interface with a card of each type on the card simulator, polling as in operation.

#include <gtest/gtest.h>

#include <algorithm>

#include "bus/dun01.h"
#include "bus/ifc_ports.h"
#include "bus/vex01.h"
#include "bus/vex02.h"
#include "tests/bus/card_test_util.h"
#include "tests/bus/wire_fixture.h"
#include "tests/support/simulated_cards.h"

namespace travon {
namespace {

using test::EventCounter;
using test::WaitFor;

class CardsOnSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument decides whether the card takes its poll turns, as the polling test shows
    // with false; all four cards here are polled.
    ports = wire.Add<TIFCPorts>(0x21, ports_model, true);
    vex01 = wire.Add<TVex01>(0x22, vex01_model, true);
    vex02 = wire.Add<TVex02>(0x30, vex02_model, true);
    dun01 = wire.Add<TDun01>(0x10, dun01_model, true);
    vex02->SetPolling(true);  // as loading the model does
    // A fatal failure in SetUp keeps the test body from running, so no card is activated on an
    // interface that did not come on.
    ASSERT_TRUE(wire.SwitchOn());
    for (TBaseModul* card : {static_cast<TBaseModul*>(ports), static_cast<TBaseModul*>(vex01),
                             static_cast<TBaseModul*>(vex02), static_cast<TBaseModul*>(dun01)})
      card->SetActive(true);  // on an interface that is on now: start-up queries go out
  }

  // Turns every report the log caught during the test into a failure, so a test passes only if
  // nothing was reported.
  void TearDown() override {
    for (const auto& message : errors.Texts()) ADD_FAILURE() << "unexpected report: " << message;
  }

  std::string Ask(const std::string& command) {
    std::string answer;
    wire.ifc.TextCommand(command, answer);
    return answer;
  }
  // Repeats the query until it matches or WaitFor gives up, because a value the card reads back
  // changes only after a poll reply has been handled.
  bool AnswerBecomes(const std::string& command, const std::string& expected) {
    return WaitFor([&] { return Ask(command) == expected; });
  }
  // Reads a fresh snapshot of the simulator's frames on each try and looks for an exact match, so
  // the order the frames were sent in does not matter.
  bool FrameArrives(const std::string& frame) {
    return WaitFor([&] {
      const auto texts = wire.sim.FrameTexts();
      return std::find(texts.begin(), texts.end(), frame) != texts.end();
    });
  }

  // Declared before the wire, so it is destroyed after it and still catches reports made while the
  // wire shuts down.
  test::ErrorLog errors;
  test::WireFixture wire;
  // The fixture keeps its own reference to each model, so tests can set and read the simulated
  // state directly.
  std::shared_ptr<test::SimulatedIfcPorts> ports_model = std::make_shared<test::SimulatedIfcPorts>();
  std::shared_ptr<test::SimulatedVex01> vex01_model = std::make_shared<test::SimulatedVex01>();
  std::shared_ptr<test::SimulatedVex02> vex02_model = std::make_shared<test::SimulatedVex02>();
  std::shared_ptr<test::SimulatedDun01> dun01_model = std::make_shared<test::SimulatedDun01>();
  TIFCPorts* ports = nullptr;
  TVex01* vex01 = nullptr;
  TVex02* vex02 = nullptr;
  TDun01* dun01 = nullptr;
};

TEST_F(CardsOnSimulator, TextCommandsReachTheCardsAsExactFrames) {
  EXPECT_EQ(Ask("!Schalten(0,$21,3,1)"), "");
  EXPECT_EQ(Ask("!Triggern(0,$22,5)"), "");
  EXPECT_EQ(Ask("!SchaltenMsk(0,$30,0,255,129)"), "");
  // Throttle 2 at -7 goes out as HH 02, LL 47: the low bits hold 7 and 0x40 marks backward, just
  // as the Dun01 tests read 45 as 5 backward.
  EXPECT_EQ(Ask("!Fahrstufe(0,$10,2,-7)"), "");
  EXPECT_EQ(Ask("!SensorSTOP(0,$10,3,2)"), "");
  // FreeCmd answers "1" and passes the quoted frame to the wire unchanged.
  EXPECT_EQ(Ask("!FreeCmd(0,\"!22170001\")"), "1");
  for (const char* frame : {"!21130001", "!22350001", "!3070FF81", "!10200247", "!10520303", "!22170001"})
    EXPECT_TRUE(FrameArrives(frame)) << frame;

  // Port 3 of $21 reads 1 because the model's outputs are 0x08, bit 3. On $30, mask 255 with value
  // 129 (0x81) sets bits 7 and 0.
  EXPECT_TRUE(AnswerBecomes("?Port(0,$21,3)", "1"));
  EXPECT_TRUE(AnswerBecomes("?Port(0,$22,7)", "1"));
  EXPECT_TRUE(AnswerBecomes("?Port(0,$30,7)", "1"));
  EXPECT_TRUE(AnswerBecomes("?SensorSTOP(0,$10,3)", "2"));
  // Not waited for: the card keeps the speed it sent, so the answer is there at once.
  EXPECT_EQ(Ask("?Fahrstufe(0,$10,2)"), "-7");
  EXPECT_EQ(ports_model->Outputs(), 0x08);
  EXPECT_EQ(vex01_model->PulseCount(5), 1);
  EXPECT_EQ(vex02_model->Outputs(), 0x81);
  EXPECT_EQ(dun01_model->ThrottleByte(2), 0x47);
  // Event 2 went out as code 03, seen in frame !10520303, which StopCodeIndex maps back to 2 once
  // the card echoes it.
  EXPECT_EQ(dun01_model->StopCode(3), 3);
}

TEST_F(CardsOnSimulator, StateChangedInsideTheSimulatorShowsInTheAnswers) {
  ports_model->SetOutputs(0x80);
  vex01_model->SetOutputs(0x8000);
  vex02_model->SetOutputs(0x0004);
  // A set light-barrier bit reads as "0". Detector bit 2 (0x04) is GBM 3, because the numbers are
  // 1-based.
  dun01_model->SetDetectors(0x04);
  dun01_model->SetLightBarriers(0x01);
  EXPECT_TRUE(AnswerBecomes("?Port(0,$21,7)", "1"));
  EXPECT_TRUE(AnswerBecomes("?Port(0,$22,15)", "1"));
  EXPECT_TRUE(AnswerBecomes("?Port(0,$30,2)", "1"));
  EXPECT_TRUE(AnswerBecomes("?GBM(0,$10,3)", "1"));
  EXPECT_TRUE(AnswerBecomes("?Sensor(0,$10,1)", "0"));
  // Asked directly, because the same poll reply that changed sensor 1 also carried sensor 2.
  EXPECT_EQ(Ask("?Sensor(0,$10,2)"), "1");

  dun01_model->SetDetectors(0x00);
  EXPECT_TRUE(AnswerBecomes("?GBM(0,$10,3)", "0"));
}

TEST_F(CardsOnSimulator, IdentificationReplyFillsVersion) {
  for (TBaseModul* card : {static_cast<TBaseModul*>(ports), static_cast<TBaseModul*>(vex01),
                           static_cast<TBaseModul*>(vex02), static_cast<TBaseModul*>(dun01)})
    card->SendCommand("?" + card->AddressText().substr(1) + "010000");
  EXPECT_TRUE(WaitFor([&] { return !dun01->Version.empty() && !ports->Version.empty(); }));
  // The version keeps the reply's line end.
  EXPECT_EQ(ports->Version, "[IFCPORTS.1]\r\n");
  EXPECT_EQ(vex01->Version, "[VEX01.3]\r\n");
  EXPECT_EQ(vex02->Version, "[VEX02.2]\r\n");
  EXPECT_EQ(dun01->Version, "[DUN01.12]\r\n");
}

TEST_F(CardsOnSimulator, ThrottleCardStartUpQueriesFillItsSettings) {
  EXPECT_TRUE(WaitFor([&] { return dun01->GetSenZuord(7) != 0; }));
  // The model's default assignment is i % 4 + 1, so indexes 0 to 7 read 1, 2, 3, 4, 1, 2, 3, 4.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dun01->GetSenZuord(i), i % 4 + 1);
  dun01->SetSenZuord(0, 3);
  // The setting shows only through the card's reply: value 3 for index 0 comes back as 4, and the
  // model keeps it as Assignment(1).
  EXPECT_TRUE(WaitFor([&] { return dun01->GetSenZuord(0) == 4; }));
  EXPECT_EQ(dun01_model->Assignment(1), 4);
}

TEST_F(CardsOnSimulator, SwitchCardDumpSaveAndRestore) {
  vex02_model->SetSettings(0x1234, 0x00F0, 0x0F00);
  vex02_model->SetTiming(3, 20, 40);
  vex02->LoadAVRDump();
  // The expected reply is set when the load is sent, before any answer arrives.
  EXPECT_EQ(vex02->ExpectedDumpReply, "#30030000");
  EXPECT_TRUE(WaitFor([&] { return vex02->Invertiert == 0x1234; }));
  EXPECT_EQ(vex02->Typ1, 0x00F0);
  EXPECT_EQ(vex02->Typ2, 0x0F00);
  EXPECT_EQ(vex02->GetTVTrigger1(3), 20);
  EXPECT_EQ(vex02->GetTVTrigger2(3), 40);
  EXPECT_EQ(vex02->GetTVTrigger1(4), 3);

  EventCounter changes;
  // Bound after the load, so only the acknowledgements of the save and the reset are counted.
  vex02->OnChange = changes.Bind();
  vex02->SetTVTrigger2(3, 41);
  vex02->SaveDumpToEE();
  EXPECT_TRUE(WaitFor([&] { return vex02_model->SaveCount() == 1; }));
  EXPECT_EQ(vex02_model->Timing2(3), 41);
  vex02->ResetFirmWare();
  EXPECT_TRUE(WaitFor([&] { return vex02_model->Invertiert() == 0xFFFF; }));
  EXPECT_TRUE(WaitFor([&] { return changes.count >= 2; }));  // both acknowledgements handled

  vex02->LoadAVRDump();
  EXPECT_TRUE(WaitFor([&] { return vex02->Invertiert == 0xFFFF; }));
  EXPECT_EQ(vex02->GetTVTrigger2(3), 8);
}

}  // namespace
}  // namespace travon

namespace travon {
namespace {

// Counts exact matches in a single snapshot of the recorded frames.
int CountFrames(const test::CardSimulator& sim, const std::string& text) {
  const auto texts = sim.FrameTexts();
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

TEST(CardPolling, SetPollingStopsAndResumesTheCardsPollTurns) {
  test::ErrorLog errors;
  test::WireFixture wire;
  auto* polled = wire.Add<TIFCPorts>(0x21, std::make_shared<test::SimulatedIfcPorts>(), true);
  auto* quiet = wire.Add<TIFCPorts>(0x22, std::make_shared<test::SimulatedIfcPorts>(), false);
  (void)polled;
  ASSERT_TRUE(wire.SwitchOn());
  // Waits for three polls of $21, so $22 has passed up turns of its own by then.
  ASSERT_TRUE(test::WaitFor([&] { return CountFrames(wire.sim, "?21200000") >= 3; }));
  EXPECT_EQ(CountFrames(wire.sim, "?22200000"), 0);  // its turns were skipped

  quiet->SetPolling(true);
  EXPECT_TRUE(test::WaitFor([&] { return CountFrames(wire.sim, "?22200000") >= 1; }));

  // A new address moves the card's poll request at once; lookups find the card there.
  quiet->SetAddress(0x36);
  // Gives the new address a card, so the moved poll requests are answered.
  wire.sim.SetCard(0x36, std::make_shared<test::SimulatedIfcPorts>());
  EXPECT_TRUE(test::WaitFor([&] { return CountFrames(wire.sim, "?36200000") >= 1; }));
  // 1 is the position of the second card added, as AddModule gives 0 for the first.
  EXPECT_EQ(wire.ifc.FindModule(0x36), 1);
  EXPECT_EQ(quiet->AddressText(), "$36");
  // This test has no fixture TearDown, so the check of the error log is done here.
  for (const auto& message : errors.Texts()) ADD_FAILURE() << "unexpected report: " << message;
}

}  // namespace
}  // namespace travon

namespace travon {
namespace {

TEST(CardLifetime, ReleasingAnActiveInterfaceStopsTheBusBeforeTheCards) {
  test::ErrorLog errors;
  SetMainThread();
  test::CardSimulator sim;
  sim.SetCard(0x10, std::make_shared<test::SimulatedDun01>());
  auto ifc = std::make_unique<TRS485IFC>();
  ifc->SetCom(sim.PortName());
  // Built without a wire fixture, so that the test controls when the interface is destroyed while
  // the card still has queries queued.
  std::unique_ptr<TBaseModul> card = std::make_unique<TDun01>(ifc->BusMaster.get(), 0x10);
  auto* dun01 = static_cast<TDun01*>(card.get());
  ASSERT_EQ(ifc->AddModule(card), 0);
  ifc->SetActive(true);
  ASSERT_TRUE(ifc->GetActive());
  dun01->SetActive(true);  // eighteen queries queued, some answered while the interface goes away
  ASSERT_TRUE(test::WaitFor([&] { return sim.FrameCount() >= 3; }));
  // Destroys the interface while queries are still pending.
  ifc.reset();
  const std::size_t frames = sim.FrameCount();
  // Gives queued events 50 ms to run, so any send made after the reset would show up as a new
  // frame.
  ProcessMessagesFor(std::chrono::milliseconds(50));
  EXPECT_EQ(sim.FrameCount(), frames);  // nothing more on the wire
}

}  // namespace
}  // namespace travon
