// The dialogs of the port expansion, the placeholder card and Vex01 against the card simulator.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "bus/ifc_ports.h"
#include "bus/rs485_dummy.h"
#include "bus/vex01.h"
#include "config/dialogs/frm_dummy.h"
#include "config/dialogs/frm_orb485.h"
#include "config/dialogs/frm_vex01.h"
#include "tests/config_dialogs/dialog_fixture.h"

namespace travon {
namespace {

using test::RunUntil;

using Vex01Dialog = test::DialogFixture<TVex01, test::SimulatedVex01, TfrmVex01>;

TEST_F(Vex01Dialog, DirectButtonSwitchesTheOutputAndTheLampFollowsTheReply) {
  ASSERT_NO_FATAL_FAILURE(Build(0x22, true, true));
  EXPECT_EQ(dialog->edAdresse->text(), "$22");
  EXPECT_EQ(dialog->LumiKette1->LEDValue(), 0);

  const auto frames = FramesOf([&] {
    dialog->BtnKette1->Button(3)->click();
    EXPECT_EQ(dialog->LumiKette1->LEDValue(), 1 << 3);  // the wanted state at once
  });
  EXPECT_EQ(frames, std::vector<std::string>{"!22130001"});
  EXPECT_EQ(model->Outputs(), 1 << 3);
  // The reply was handled: the row shows the card's confirmed image.
  EXPECT_EQ(dialog->LumiKette1->LEDValue(), card->Ports);

  // The card confirms another state than the lamp shows: the row takes the card's word.
  model->SetOutputs(0x0101);
  FramesOf([&] { dialog->LumiKette1DblClick(); });
  EXPECT_EQ(card->Ports, 0x0101);
  EXPECT_EQ(dialog->LumiKette1->LEDValue(), 0x0101);
}

TEST_F(Vex01Dialog, InactiveCardOnlyFlipsTheLampsAndDoubleClickStillQueries) {
  ASSERT_NO_FATAL_FAILURE(Build(0x22, false, true));
  EXPECT_FALSE(dialog->chbAktiv->isChecked());
  const auto frames = FramesOf([&] {
    dialog->BtnKette1->Button(3)->click();
    dialog->BtnKette2->Button(5)->click();
  });
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(dialog->LumiKette1->LEDValue(), 1 << 3);
  EXPECT_EQ(dialog->LumiKette2->LEDValue(), 1 << 5);
  EXPECT_EQ(card->Ports, 0);

  // The lamp row's double click asks the output word whatever the card's own switch says.
  EXPECT_EQ(FramesOf([&] { QTest::mouseDClick(dialog->LumiKette1, Qt::LeftButton, {}, QPoint(3, 3)); }),
            std::vector<std::string>{"?22200000"});
}

TEST_F(Vex01Dialog, PulseButtonPulsesTheOutputAndFlipsOnlyItsOwnLamp) {
  ASSERT_NO_FATAL_FAILURE(Build(0x22, true, true));
  const auto frames = FramesOf([&] { dialog->BtnKette2->Button(3)->click(); });
  EXPECT_EQ(frames, std::vector<std::string>{"!22330001"});
  EXPECT_EQ(model->PulseCount(3), 1);
  EXPECT_EQ(dialog->LumiKette2->LEDValue(), 1 << 3);
  EXPECT_EQ(dialog->LumiKette1->LEDValue() & (1 << 3), 1 << 3);  // the card's bit 3 in "Direkt"
}

TEST_F(Vex01Dialog, TickingAktivSwitchesTheCardOnAndShowsItsRealState) {
  ASSERT_NO_FATAL_FAILURE(Build(0x22, false, true));
  const auto frames = FramesOf([&] { dialog->chbAktiv->click(); });
  EXPECT_TRUE(card->Active);
  EXPECT_TRUE(dialog->chbAktiv->isChecked());
  EXPECT_EQ(frames, (std::vector<std::string>{"?22200000", "?22500000"}));
  // The pulse duration the card reported reaches the field.
  EXPECT_EQ(dialog->edTVTrigger->text(), "250");

  const bool polling = card->Polling;
  dialog->chbPolling->click();
  EXPECT_EQ(card->Polling, !polling);
}

// Types the text into the pulse-duration field and presses "Update", as the operator does.
void TypeDurationAndUpdate(TfrmVex01& dialog, const QString& text) {
  QTest::mouseClick(dialog.edTVTrigger, Qt::LeftButton);
  QTest::keyClick(dialog.edTVTrigger, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(dialog.edTVTrigger, Qt::Key_Backspace);
  QTest::keyClicks(dialog.edTVTrigger, text);
  ASSERT_EQ(dialog.edTVTrigger->text(), text);
  QTest::mouseClick(dialog.btnTVTrigger, Qt::LeftButton);
}

TEST_F(Vex01Dialog, UpdateAsksWritesOrRefusesThePulseDuration) {
  ASSERT_NO_FATAL_FAILURE(Build(0x22, true, true));
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  struct Row {
    const char* text;
    std::vector<std::string> frames;
    bool refused;
  };
  const Row rows[] = {
      {"400", {"?22500000"}, false},  // unchanged: re-read from the card
      {"500", {"!225001F4"}, false},  // changed: written
      {"abc", {"?22500000"}, false},  // no number: read as the card's duration, so re-read
      {"", {"?22500000"}, false},
      {"70000", {}, true},            // beyond 16 bits
      {"-1", {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    card->TVTrigger.fill(400);
    dialogs.script.messages.clear();
    std::vector<std::string> frames;
    ASSERT_NO_FATAL_FAILURE(frames = FramesOf([&] { TypeDurationAndUpdate(*dialog, row.text); }));
    EXPECT_EQ(frames, row.frames);
    EXPECT_EQ(dialogs.script.messages.size(), row.refused ? 1u : 0u);
    if (row.refused && !dialogs.script.messages.empty()) {
      EXPECT_NE(dialogs.script.messages[0].find(row.text), std::string::npos);
    }
  }
  // The refused values reached neither the card object nor the card.
  EXPECT_EQ(card->TVTrigger[0], 400);
  EXPECT_EQ(model->PulseDuration(), 500);
}

using Orb485Dialog = test::DialogFixture<TIFCPorts, test::SimulatedIfcPorts, TfrmOrb485>;

TEST_F(Orb485Dialog, ButtonTogglesTheOutputOnAnActiveCardOnly) {
  ASSERT_NO_FATAL_FAILURE(Build(0x01, true, true));
  EXPECT_EQ(dialog->windowTitle(), "Orb485");
  EXPECT_EQ(dialog->LumiKette1->LEDAnzahl(), 8);
  const auto frames = FramesOf([&] { dialog->BtnKette1->Button(2)->click(); });
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].substr(0, 5), "!0112");
  EXPECT_EQ(model->Outputs(), 1 << 2);
  EXPECT_EQ(dialog->LumiKette1->LEDValue(), 1 << 2);

  dialog->chbAktiv->click();  // off
  EXPECT_FALSE(card->Active);
  EXPECT_TRUE(FramesOf([&] { dialog->BtnKette1->Button(2)->click(); }).empty());
  EXPECT_EQ(dialog->LumiKette1->LEDValue(), 0);
}

using DummyDialog = test::DialogFixture<TRS485Dummy, test::SimulatedIfcPorts, TfrmDummy>;

TEST_F(DummyDialog, PollingStartsUncheckedAndBothSwitchesReachTheCard) {
  ASSERT_NO_FATAL_FAILURE(Build(0x33, false, false));
  EXPECT_EQ(dialog->windowTitle(), "Dummy Slave");
  EXPECT_EQ(dialog->edAdresse->text(), "$33");
  card->SetPolling(true);
  dialog->FormActivate();  // the placeholder's dialog does not refresh its switches
  EXPECT_FALSE(dialog->chbPolling->isChecked());
  card->SetPolling(false);
  dialog->chbPolling->click();
  EXPECT_TRUE(card->Polling);
  dialog->chbAktiv->click();
  EXPECT_TRUE(card->Active);
  EXPECT_TRUE(dialog->chbAktiv->isChecked());
}

}  // namespace
}  // namespace travon
