// Text commands and calls in, exact requests on the wire out, with the interface on and off.

#include <gtest/gtest.h>

#include "bus/dun01.h"
#include "bus/ifc_ports.h"
#include "bus/rs485_dummy.h"
#include "bus/vex01.h"
#include "bus/vex02.h"
#include "core/conversions.h"
#include "tests/bus/card_test_util.h"
#include "tests/bus/wire_fixture.h"
#include "tests/support/simulated_cards.h"

namespace travon {
namespace {

using test::CheckFrameTable;
using test::FrameRow;
using Frames = std::vector<std::string>;

// Builds a row's setup step that loads a port image into the card before its command runs, so a
// row can show whether the command is sent or held back for that starting state.
template <typename Card>
std::function<void(Card&)> Ports(std::uint16_t value) {
  return [value](Card& card) { card.Ports = value; };
}

// Bit 3 of the image decides the first three rows: switching port 3 on from 0x00 or off from 0x08
// sends a frame, but switching it on again from 0x08 sends nothing. Port 8 is refused both as a
// text command and through SendPort.
TEST(CardFrames, IFCPorts) {
  using R = FrameRow<TIFCPorts>;
  // Each row gives a text command, a setup step, a direct call and the frames expected on the
  // wire, checked against a simulated card at address 0x21.
  CheckFrameTable<TIFCPorts, test::SimulatedIfcPorts>(
      0x21, {
                R{"!Schalten(0,$21,3,1)", Ports<TIFCPorts>(0x00), {}, {"!21130001"}},
                R{"!Schalten(0,$21,3,0)", Ports<TIFCPorts>(0x08), {}, {"!21130000"}},
                R{"!Schalten(0,$21,3,1)", Ports<TIFCPorts>(0x08), {}, {}},  // the image shows it already
                R{"!Toggeln(0,$21,7)", Ports<TIFCPorts>(0x00), {}, {"!21170001"}},
                R{"?Port(0,$21,3)", {}, {}, {}},
                R{"!Schalten(0,$21,8,1)", Ports<TIFCPorts>(0x00), {}, {}},
                R{"!FreeCmd(0,\"?21200000\")", {}, {}, {"?21200000"}},
                R{"!FreeCmd(0,\"?21200a0b\")", {}, {}, {"?21200A0B"}},
                R{"", {}, [](TIFCPorts& c) { c.SendPort(7, true); }, {"!21170001"}},
                R{"", {}, [](TIFCPorts& c) { c.SendPort(8, true); }, {}},
                R{"!Schalten(0,$21,2,1)", [](TIFCPorts& c) { c.SetActive(false); }, {}, {}},
            });
}

// The port image is 16 bits wide here, so port 15 encodes as digit F and port 16 gives no frame.
TEST(CardFrames, Vex01) {
  using R = FrameRow<TVex01>;
  // Fills every trigger slot with the given value, so a later SetTVTrigger call differs from the
  // stored value.
  auto trigger = [](int value) { return [value](TVex01& c) { c.TVTrigger.fill(value); }; };
  // Trigger rows trace one value through the frame: 400 is 0x0190, giving "!22500190", and 65535
  // gives FFFF. 65536 needs a fifth hex digit, so that row expects no frame.
  CheckFrameTable<TVex01, test::SimulatedVex01>(
      0x22, {
                R{"!Schalten(0,$22,15,1)", Ports<TVex01>(0x0000), {}, {"!221F0001"}},
                R{"!Triggern(0,$22,3)", Ports<TVex01>(0x0008), {}, {"!22330001"}},
                R{"!Toggeln(0,$22,0)", Ports<TVex01>(0x0001), {}, {"!22100000"}},
                R{"!Triggern(0,$22,16)", {}, {}, {}},
                R{"", trigger(0), [](TVex01& c) { c.SetTVTrigger(0, 400); }, {"!22500190"}},
                R{"",
                  [](TVex01& c) {
                    // Slot 0 already holds 400 after these two steps, so the SetTVTrigger(0, 400)
                    // call in this row sends nothing.
                    c.TVTrigger.fill(1);
                    c.TVTrigger[0] = 400;
                  },
                  [](TVex01& c) { c.SetTVTrigger(0, 400); },
                  {}},
                R{"", trigger(0), [](TVex01& c) { c.SetTVTrigger(0, 65535); }, {"!2250FFFF"}},
                R{"", trigger(0), [](TVex01& c) { c.SetTVTrigger(0, 65536); }, {}},
                R{"", {}, [](TVex01& c) { c.SetActive(true); }, {"?22200000", "?22500000"}},
                R{"", {}, [](TVex01& c) { c.RequestTVTrigger(); }, {"?22500000"}},
                R{"!Triggern(0,$22,3)", [](TVex01& c) { c.SetActive(false); }, {}, {}},
            });
}

// Trigger writes pack both arrays into one frame per index. SetTVTrigger1(2, 10) with every
// TVTrigger2 slot at 8 gives "!30820A08". SetTVTrigger2(15, 255) with TVTrigger1 at 3 gives
// "!308F03FF". 256 does not fit a byte and sends nothing.
TEST(CardFrames, Vex02PollingOn) {
  using R = FrameRow<TVex02>;
  // The save and restore frames end in these constants as four hex digits, so the rows follow the
  // constants if they change.
  const std::string save = Hex4(kVex02SaveConfirmation);
  const std::string restore = Hex4(kVex02RestoreConfirmation);
  // The trailing true is the only argument that differs from the call in Vex02PollingOff.
  CheckFrameTable<TVex02, test::SimulatedVex02>(
      0x30,
      {
          R{"!Schalten(0,$30,4,1)", Ports<TVex02>(0x0000), {}, {"!30140001"}},
          R{"!CSchalten(0,$30,4,0)", Ports<TVex02>(0x0010), {}, {"!30140000"}},
          R{"!Toggeln(0,$30,4)", Ports<TVex02>(0x0010), {}, {"!30140000"}},
          R{"!CToggeln(0,$30,4)", Ports<TVex02>(0x0010), {}, {"!30140000"}},
          R{"!Triggern(0,$30,4)", {}, {}, {"!30340001"}},
          R{"!Blinken(0,$30,15,1)", {}, {}, {"!304F0001"}},
          R{"!CBlinken(0,$30,15,0)", {}, {}, {"!304F0000"}},
          R{"!SchaltenMsk(0,$30,4,15,5)", Ports<TVex02>(0xFFFF), {}, {"!30740F05"}},
          R{"!CSchaltenMsk(0,$30,4,15,5)", Ports<TVex02>(0xFF5F), {}, {"!30740F05"}},
          R{"!SchaltenMsk(0,$30,12,255,255)", Ports<TVex02>(0x0000), {}, {"!307CFFFF"}},
          R{"!SchaltenMsk(0,$30,4,15)", {}, {}, {}},
          R{"!Triggern(0,$30,16)", {}, {}, {}},
          R{"", Ports<TVex02>(0), [](TVex02& c) { c.SetPorts(0xBEEF); }, {"!3020BEEF"}},
          R{"", [](TVex02& c) { c.Invertiert = 0xFFFF; }, [](TVex02& c) { c.SetInvertiert(0x00FF); },
            {"!300A00FF"}},
          R{"", [](TVex02& c) { c.Typ1 = 0; }, [](TVex02& c) { c.SetTyp1(1); }, {"!300B0001"}},
          R{"", [](TVex02& c) { c.Typ1 = 1; }, [](TVex02& c) { c.SetTyp1(1); }, {}},
          R{"", [](TVex02& c) { c.Typ2 = 0; }, [](TVex02& c) { c.SetTyp2(0xA5A5); }, {"!300CA5A5"}},
          R{"", [](TVex02& c) { c.TVTrigger1.fill(3), c.TVTrigger2.fill(8); },
            [](TVex02& c) { c.SetTVTrigger1(2, 10); }, {"!30820A08"}},
          R{"", [](TVex02& c) { c.TVTrigger1.fill(3), c.TVTrigger2.fill(8); },
            [](TVex02& c) { c.SetTVTrigger2(15, 255); }, {"!308F03FF"}},
          R{"", {}, [](TVex02& c) { c.SetTVTrigger1(2, 256); }, {}},
          R{"", {}, [](TVex02& c) { c.LoadAVRDump(); }, {"?30030000"}},
          R{"", {}, [](TVex02& c) { c.SaveDumpToEE(); }, {"!3004" + save}},
          R{"", {}, [](TVex02& c) { c.ResetFirmWare(); }, {"!3003" + restore}},
          R{"", {}, [](TVex02& c) { c.SetActive(true); }, {}},
          R{"!Schalten(0,$30,4,1)", [](TVex02& c) { c.SetActive(false); }, {}, {}},
          R{"", {}, [](TVex02& c) { c.SetPorts(0x1234); }, {}},
      },
      true);
}

// Several rows here expect no frame where the polling-on table expects one for the same command
// and image. Examples are CSchalten(4,0) from 0x0010 and SchaltenMsk(12,255,255) from 0x0000.
// CToggeln from 0x0000 still sends "!30140001".
TEST(CardFrames, Vex02PollingOff) {
  using R = FrameRow<TVex02>;
  // Without the trailing true, each row here runs under the other setting of the one argument that
  // Vex02PollingOn passes.
  CheckFrameTable<TVex02, test::SimulatedVex02>(
      0x30, {
                R{"!CSchalten(0,$30,4,0)", Ports<TVex02>(0x0010), {}, {}},
                R{"!Schalten(0,$30,4,0)", Ports<TVex02>(0x0010), {}, {"!30140000"}},
                R{"!CToggeln(0,$30,4)", Ports<TVex02>(0x0000), {}, {"!30140001"}},
                R{"!CToggeln(0,$30,4)", Ports<TVex02>(0x0010), {}, {}},
                R{"!CBlinken(0,$30,4,1)", Ports<TVex02>(0x0010), {}, {}},
                R{"!CSchaltenMsk(0,$30,4,15,5)", Ports<TVex02>(0xFF5F), {}, {}},
                R{"!SchaltenMsk(0,$30,4,15,5)", Ports<TVex02>(0xFFFF), {}, {"!30740F05"}},
                R{"!SchaltenMsk(0,$30,12,255,255)", Ports<TVex02>(0x0000), {}, {}},
            });
}

// Channel 5 and speed 32 are outside what the card accepts, so both rows expect no frame. Index
// arguments of the calls go out one higher: SetSenZuord(7, 3) gives "!10530804" and SetSenZuord(0,
// 0) gives "!10530101".
TEST(CardFrames, Dun01) {
  using R = FrameRow<TDun01>;
  // Switching the card on sends these 18 queries in this order. Two single queries come first,
  // then eight with prefix 1053 and eight with prefix 1052, numbered 01 to 08.
  const Frames start_up = {"?10100000", "?10110000", "?10530100", "?10530200", "?10530300", "?10530400",
                           "?10530500", "?10530600", "?10530700", "?10530800", "?10520100", "?10520200",
                           "?10520300", "?10520400", "?10520500", "?10520600", "?10520700", "?10520800"};
  // After the SetActive(false) row, text commands send nothing. SetSpeedDir, SetSenZuord and
  // RequestSensorAssignment still send frames, while RequestGBM and RequestSensorStop(0) send
  // none.
  CheckFrameTable<TDun01, test::SimulatedDun01>(
      0x10, {
                R{"!Fahrstufe(0,$10,1,-5)", {}, {}, {"!10200145"}},
                R{"!Fahrstufe(0,$10,1,0)", {}, {}, {"!102001C0"}},
                R{"!Fahrstufe(0,$10,4,31)", {}, {}, {"!102004DF"}},
                R{"!Fahrstufe(0,$10,5,1)", {}, {}, {}},
                R{"!Fahrstufe(0,$10,1,32)", {}, {}, {}},
                R{"!SensorSTOP(0,$10,2,2)", {}, {}, {"!10520203"}},
                R{"!SensorSTOP(0,$10,8,1)", {}, {}, {"!10520801"}},
                R{"!SensorSTOP(0,$10,8,0)", {}, {}, {"!10520800"}},
                R{"?GBM(0,$10,1)", {}, {}, {}},
                R{"", {}, [](TDun01& c) { c.SetSpeedDir(1, 7, 2); }, {"!10200287"}},
                R{"", {}, [](TDun01& c) { c.SetSpeedDir(0, 1, 4); }, {}},
                R{"", {}, [](TDun01& c) { c.SetSenZuord(7, 3); }, {"!10530804"}},
                R{"", {}, [](TDun01& c) { c.SetSenZuord(7, 4); }, {}},
                R{"", {}, [](TDun01& c) { c.RequestSensorStop(7); }, {"?10520800"}},
                R{"", {}, [](TDun01& c) { c.SendSpeed(4); }, {}},
                R{"", {}, [](TDun01& c) { c.SetActive(true); }, start_up},
                // requests that go out whether or not the card is on
                R{"!Fahrstufe(0,$10,1,3)", [](TDun01& c) { c.SetActive(false); }, {}, {}},
                R{"", {}, [](TDun01& c) { c.SetSpeedDir(0, 3, 3); }, {"!102001C3"}},
                R{"", {}, [](TDun01& c) { c.SetSenZuord(0, 0); }, {"!10530101"}},
                R{"", {}, [](TDun01& c) { c.RequestSensorAssignment(1); }, {"?10530200"}},
                R{"", {}, [](TDun01& c) { c.RequestGBM(); }, {}},
                R{"", {}, [](TDun01& c) { c.RequestSensorStop(0); }, {}},
            });
}

// Calls TextCommand on the card object itself rather than through a text row, to see both the
// answer text and the frames.
TEST(CardFrames, FreeCmdHandedToACardDirectly) {
  using R = FrameRow<TRS485Dummy>;
  // The dummy card is checked against the IFC port simulation at address 0x21, the address in the
  // FreeCmd text.
  CheckFrameTable<TRS485Dummy, test::SimulatedIfcPorts>(
      0x21, {
                R{"", {}, [](TRS485Dummy& c) {
                    std::string answer;
                    // The command text carries the frame in quotes, and that text goes to the wire
                    // unchanged.
                    c.TextCommand("!FreeCmd(0,\"?21200000\")", answer);
                    // The answer is checked as "1" here and in the next row, so the answer alone
                    // cannot tell whether a frame went out.
                    EXPECT_EQ(answer, "1");
                  },
                  {"?21200000"}},
                R{"", [](TRS485Dummy& c) { c.SetActive(false); },
                  [](TRS485Dummy& c) {
                    std::string answer;
                    // The card was switched off in the setup step, so the same command now reaches
                    // the wire with no frame.
                    c.TextCommand("!FreeCmd(0,\"?21200000\")", answer);
                    EXPECT_EQ(answer, "1");
                  },
                  {}},
            });
}

}  // namespace
}  // namespace travon
